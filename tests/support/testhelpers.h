#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace testsupport {

// The text of the tool-kit Error that f throws, or an empty string when it
// throws none, so error texts can be compared in one line.
QString errorText(const std::function<void()>& f);

// Bytes from a list of values, for byte forms written out in a test.
QByteArray bytesOf(std::initializer_list<int> values);

// Writes data to path, creating its folder; a failure fails the test.
void writeFile(const QString& path, const QByteArray& data);

// Runs the action with the log written into a file and returns the messages
// of that facility's lines.
QStringList captureLog(const char* facility, const std::function<void()>& action);

} // namespace testsupport
