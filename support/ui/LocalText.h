#pragma once

// The core's 8-bit texts (file names, record lines, messages) are in the
// locale's encoding; these turn them into Qt's strings and back, the same
// way everywhere.

#include "support/TextHelpers.h"

#include <QString>

#include <algorithm>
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

// A text kept byte for byte as a file of the user's holds it (the survey
// details): UTF-8 where it is valid UTF-8, otherwise Latin-1, as older
// editors save it, so that every byte shows as a character.
inline QString FromStoredText(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    return IsUtf8(bytes) ? QString::fromUtf8(bytes.data(), size) : QString::fromLatin1(bytes.data(), size);
}

// text as bytes to store where original stood: original itself when text
// is what FromStoredText shows of it (nothing edited), else in Latin-1
// when original was Latin-1 and every character has a Latin-1 byte, else
// in UTF-8.
inline std::string ToStoredText(const QString& text, std::string_view original)
{
    if (text == FromStoredText(original))
        return std::string(original);
    const bool latin1 = !IsUtf8(original)
                        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
