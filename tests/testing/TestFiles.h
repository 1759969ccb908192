#pragma once

// Files for the window tests, named as Qt names them: record lines written
// or appended with the writer's CR LF, any bytes written whole, a file's
// bytes read back ("" when it cannot be read).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <string>
#include <vector>

namespace testsupport {

inline void WriteFileBytes(const QString& path, const QByteArray& bytes, bool append = false)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate)),
             qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline void WriteLines(const QString& path, const std::vector<std::string>& lines, bool append = false)
{
    QByteArray bytes;
    for (const std::string& line : lines)
        bytes += QByteArray::fromStdString(line + "\r\n");
    WriteFileBytes(path, bytes, append);
}

inline void AppendLines(const QString& path, const std::vector<std::string>& lines)
{
    WriteLines(path, lines, true);
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
