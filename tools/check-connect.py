#!/usr/bin/env python3
"""Finds Qt connections to a function that name no context object.

connect(sender, &Class::signal, functor) stays connected for as long as the
sender lives, even after whatever the functor uses is gone; the four-argument
form with a context object is dropped with that object. Qt 6.7 and later
refuse the three-argument form under QT_NO_CONTEXTLESS_CONNECT (which our
build defines); this check holds the same line on the Qt we build with.

Usage: check-connect.py [paths...]   (default: our source folders)
Exits 1 and lists file:line for each connection without a context.
"""
import pathlib
import re
import sys

ROOTS = ["engine", "platform", "ui", "app", "tests", "bench", "tools"]
CALL = re.compile(r"(?:\bQObject::|(?<![\w:.>]))connect\s*\(")


def strip_comments_and_strings(text):
    """Blanks out comments and string/char literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def top_level_args(text, start):
    """Splits the argument list that opens at text[start] == '('."""
    depth, args, current = 0, [], []
    pairs = {"(": ")", "[": "]", "{": "}"}
    closing = set(pairs.values())
    i = start
    while i < len(text):
        c = text[i]
        if c in pairs:
            depth += 1
            if depth > 1:
                current.append(c)
        elif c in closing:
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args
            current.append(c)
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    return None


def check(path):
    text = strip_comments_and_strings(path.read_text(encoding="utf-8"))
    problems = []
    for match in CALL.finditer(text):
        args = top_level_args(text, match.end() - 1)
        # The functor forms name the signal as a member-function pointer.
        if args and len(args) == 3 and args[1].startswith("&"):
            line = text.count("\n", 0, match.start()) + 1
            problems.append(f"{path}:{line}: connect() to a function without a context object")
    return problems


def main(argv):
    root = pathlib.Path(__file__).resolve().parent.parent
    targets = [pathlib.Path(a) for a in argv] or [root / r for r in ROOTS]
    files = []
    for t in targets:
        files += [t] if t.is_file() else [p for p in t.rglob("*") if p.suffix in (".cpp", ".h")]
    problems = [p for f in sorted(files) for p in check(f)]
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
