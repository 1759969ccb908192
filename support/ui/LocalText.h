#pragma once

// The core's 8-bit texts (file names, record lines, messages) are in the
// locale's encoding; these turn them into Qt's strings and back, the same
// way everywhere.

#include <QString>

#include <string>
#include <string_view>

inline QString FromLocal(std::string_view text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLocal(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}
