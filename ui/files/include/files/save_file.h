#pragma once

// Writing a file atomically: it appears whole or not at all, and a file
// already there stays as it was when writing fails. A refusal comes with its
// reason in Russian (WriteFailureReason's words), without a closing full stop.

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Writes the contents to the device it is given; false when a write comes up
// short (the writer sees why).
using ContentWriter = std::function<bool(QIODevice& device)>;

// The contents to path. False with the reason in *error.
bool SaveFile(const QString& path, const ContentWriter& write, QString* error);
bool SaveFile(const QString& path, const QByteArray& bytes, QString* error);
