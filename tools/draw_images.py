#!/usr/bin/python3
"""Draw the program's images and write them as XPM sources for Qt.

  app/resources/icon102.xpm      window icon: 32x32 and 16x16
  app/resources/toolbar102.xpm   toolbar strip 64x15: exit, hide to tray,
                                 desktop calculator, about

The pictures are pixel art kept in this file as character grids, one
character per pixel, each character mapped to a colour by a palette; '_' is
transparent. Run it after changing a picture:

  /usr/bin/python3 tools/draw_images.py
"""

import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
RESOURCES = ROOT / "app" / "resources"

MAX_COLOURS = 16  # not counting the transparent one

# ---------------------------------------------------------------- window icon

ICON_PALETTE = {
    "_": "None",
    "k": "#102040",  # outline of the thermometer
    "N": "#0c2f6e",  # outline of the drop
    "D": "#1552b0",  # deep water
    "B": "#2f7fdc",  # water
    "L": "#6cb0f0",  # light water
    "C": "#b8dcfa",  # pale water, reflections
    "W": "#ffffff",  # white
    "g": "#7a889e",  # steam shade
    "s": "#d4dce6",  # steam
    "R": "#d01c1c",  # mercury
    "r": "#8c0c0c",  # mercury shade
    "G": "#e8eef4",  # glass of the thermometer
    "m": "#5a6a80",  # scale marks
}

ICON_32 = [
    # 0         1         2         3
    # 01234567890123456789012345678901
    "____s______s_____s______________",  # 0
    "____sg____sg_____sg_____________",  # 1
    "_____sg___sg____sg_______kkk____",  # 2
    "_____sg____sg___sg______kWGGk___",  # 3
    "____sg___________sg_____kWGGk___",  # 4
    "___sg_____________sg____kWGGkmm_",  # 5
    "___sg_____NN______sg____kWGGk___",  # 6
    "____sg___NLBN____sg_____kWGGkm__",  # 7
    "____sg___NLBN____sg_____kWGGk___",  # 8
    "___sg___NLBBDN__sg______kWGGkm__",  # 9
    "___sg__NLCBBBDN_________kWGGk___",  # 10
    "_______NLCBBBDN_________kWGGkmm_",  # 11
    "______NLCLBBBBDN________kWRrk___",  # 12
    "_____NLCLBBBBBBDN_______kWRrkm__",  # 13
    "_____NLWCLBBBBBDN_______kWRrk___",  # 14
    "____NLWCLBBBBBBBDN______kWRrkm__",  # 15
    "____NLWCLBBBBBBBDN______kWRrk___",  # 16
    "___NLWCLBBBBBBBBBDN_____kWRrkmm_",  # 17
    "__NLWWCLBBBBBBBBBBDN____kWRrk___",  # 18
    "__NLWCLBBBBBBBBBBBDN____kWRrkm__",  # 19
    "__NLWCLBBBBBBBBBBDDN____kWRrk___",  # 20
    "_NLLWCLBBBBBBBBBBBDDN___kWRrkm__",  # 21
    "_NLLCLBBBBBBBBBBBBDDN___kWRrk___",  # 22
    "_NBLCLBBBBBBBBBBBBDDN___kWRrkmm_",  # 23
    "__NBLLBBBBBBBBBBBDDN____kWRrk___",  # 24
    "__NBBLBBBBBBBBBBBDDN___kRRRRrk__",  # 25
    "__NBBBBBBBBBBBBBDDDN__kRWRRRRrk_",  # 26
    "___NBBBBBBBBBBBDDDN___kRWRRRRrk_",  # 27
    "____NBBBBBBBBBDDDN____kRRRRRRrk_",  # 28
    "_____NDBBBBBBDDDN_____kRRRRRrrk_",  # 29
    "______NNDDDDDDNN_______kRRRrrk__",  # 30
    "________NNNNNN__________kkkkk___",  # 31
]

ICON_16 = [
    # 0123456789012345
    "____NN______kkk_",  # 0
    "____NN______kGk_",  # 1
    "___NBBN_____kGk_",  # 2
    "___NLBN_____kGk_",  # 3
    "__NLBBDN____kGk_",  # 4
    "__NCBBDN____kRk_",  # 5
    "_NLCBBBDN___kRk_",  # 6
    "_NCLBBBDN___kRk_",  # 7
    "NCWLBBBBDN__kRk_",  # 8
    "NCWLBBBBDN__kRk_",  # 9
    "NLCLBBBBDN__kRk_",  # 10
    "NLLBBBBBDN__kRk_",  # 11
    "NBBBBBBDDN_kRRRk",  # 12
    "_NBBBBBDN__kRRrk",  # 13
    "__NDDDDN___krrrk",  # 14
    "___NNNN_____kkk_",  # 15
]

# -------------------------------------------------------------------- toolbar

TOOLBAR_PALETTE = {
    "_": "None",
    "k": "#000000",  # black
    "d": "#404040",  # dark grey
    "g": "#808080",  # grey
    "l": "#c0c0c0",  # light grey
    "W": "#ffffff",  # white
    "n": "#000080",  # navy
    "b": "#2060d0",  # blue
    "c": "#80b0f0",  # light blue
    "r": "#c00000",  # red
    "R": "#ff4040",  # light red
    "e": "#006000",  # dark green
    "G": "#20a020",  # green
    "o": "#804000",  # brown
    "t": "#c08040",  # tan
    "y": "#ffe060",  # yellow
}

# (a) exit: an open door, a green arrow leaving through it
EXIT = [
    # 0123456789012345
    "o_______________",  # 0
    "oo_ooooooo______",  # 1
    "otoodddddo______",  # 2
    "ottodddddoG_____",  # 3
    "ottodddddoGG____",  # 4
    "ottodddddoGGG___",  # 5
    "ottodGGGGGGGGG__",  # 6
    "oytodGGGGGGGGGG_",  # 7
    "ottodeeeeeGGGe__",  # 8
    "ottodddddoGGe___",  # 9
    "ottodddddoGe____",  # 10
    "ottodddddoe_____",  # 11
    "ottodddddo______",  # 12
    "otoodddddo______",  # 13
    "oo_ooooooo______",  # 14
]

# (b) hide to the notification area: a window, an arrow down to the tray
HIDE = [
    # 0123456789012345
    "nnnnnnnnn_______",  # 0
    "nbbbbbbbn_______",  # 1
    "nnnnnnnnn_______",  # 2
    "nWWWGGWWn_______",  # 3
    "nWWWGGGWn_______",  # 4
    "nWWWWGGGn_GG____",  # 5
    "nWWWWWGGG_GG____",  # 6
    "nnnnnnnGGGGG____",  # 7
    "________GGGG____",  # 8
    "______GGGGGG____",  # 9
    "______GGGGGG____",  # 10
    "________dddddddd",  # 11
    "________dlbblyyd",  # 12
    "________dlbblyyd",  # 13
    "________dddddddd",  # 14
]

# (c) desktop calculator: a case, a display, a keypad
CALC = [
    # 0123456789012345
    "___kkkkkkkkkk___",  # 0
    "__kllllllllllk__",  # 1
    "__klkkkkkkkklk__",  # 2
    "__klkccccccklk__",  # 3
    "__klkcnnnncklk__",  # 4
    "__klkkkkkkkklk__",  # 5
    "__kllllllllllk__",  # 6
    "__klWglWglWglk__",  # 7
    "__klggkggkggdk__",  # 8
    "__klWglWglRrlk__",  # 9
    "__klggkggkrrdk__",  # 10
    "__klWglWglWglk__",  # 11
    "__klggkggkggdk__",  # 12
    "__kllllllllldk__",  # 13
    "___kkkkkkkkkk___",  # 14
]

# (d) about: a blue disc with a white "i"
ABOUT = [
    # 0123456789012345
    "_____nnnnnn_____",  # 0
    "___nnccccbbnn___",  # 1
    "__ncccbWWbbbbn__",  # 2
    "_nccbbbWWbbbbbn_",  # 3
    "_ncbbbbbbbbbbbn_",  # 4
    "ncbbbbWWWbbbbbbn",  # 5
    "ncbbbbbWWbbbbbbn",  # 6
    "ncbbbbbWWbbbbbbn",  # 7
    "nbbbbbbWWbbbbbbn",  # 8
    "nbbbbbbWWbbbbbbn",  # 9
    "_nbbbbWWWWbbbbn_",  # 10
    "_nbbbbbbbbbbbbn_",  # 11
    "__nbbbbbbbbbbn__",  # 12
    "___nnbbbbbbnn___",  # 13
    "_____nnnnnn_____",  # 14
]

TOOLBAR = [EXIT, HIDE, CALC, ABOUT]
TOOLBAR_W, TOOLBAR_H = 16, 15


# ----------------------------------------------------------------- XPM output

def check(name, grid, palette, width, height):
    if len(grid) != height:
        sys.exit(f"{name}: {len(grid)} rows, expected {height}")
    for y, row in enumerate(grid):
        if len(row) != width:
            sys.exit(f"{name}: row {y} is {len(row)} wide, expected {width}")
        for ch in row:
            if ch not in palette:
                sys.exit(f"{name}: row {y}: no colour for {ch!r}")


def xpm_array(name, grid, palette):
    used = sorted({ch for row in grid for ch in row}, key=list(palette).index)
    colours = [ch for ch in used if palette[ch] != "None"]
    if len(colours) > MAX_COLOURS:
        sys.exit(f"{name}: {len(colours)} colours, at most {MAX_COLOURS}")
    width, height = len(grid[0]), len(grid)
    lines = [f"static const char* const {name}[] = {{",
             f'"{width} {height} {len(used)} 1",']
    lines += [f'"{ch} c {palette[ch]}",' for ch in used]
    lines += [f'"{row}",' for row in grid]
    lines[-1] = lines[-1].rstrip(",")
    lines.append("};")
    return "\n".join(lines) + "\n", len(colours)


def write(path, comment, arrays):
    text = "/* XPM */\n" + f"/* {comment} */\n"
    report = []
    for name, grid, palette in arrays:
        body, count = xpm_array(name, grid, palette)
        text += body
        report.append(f"  {name}: {len(grid[0])}x{len(grid)}, {count} colours")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="ascii")
    print(path.relative_to(ROOT))
    print("\n".join(report))


def main():
    check("icon 32", ICON_32, ICON_PALETTE, 32, 32)
    check("icon 16", ICON_16, ICON_PALETTE, 16, 16)
    for i, grid in enumerate(TOOLBAR):
        check(f"toolbar image {i}", grid, TOOLBAR_PALETTE, TOOLBAR_W, TOOLBAR_H)
    strip = ["".join(grid[y] for grid in TOOLBAR) for y in range(TOOLBAR_H)]

    write(RESOURCES / "icon102.xpm",
          "Window icon: a drop of water, steam and a thermometer; 32x32 and 16x16",
          [("icon102_32_xpm", ICON_32, ICON_PALETTE),
           ("icon102_16_xpm", ICON_16, ICON_PALETTE)])
    write(RESOURCES / "toolbar102.xpm",
          "Toolbar strip, four 16x15 images: exit, hide to tray, calculator, about",
          [("toolbar102_xpm", strip, TOOLBAR_PALETTE)])


if __name__ == "__main__":
    main()
