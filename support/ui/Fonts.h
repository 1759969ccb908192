#pragma once

// The sans-serif faces the windows and the documents are laid out for, in
// order of preference: Liberation Sans has the metrics of Arial, which the
// column widths and the panels were measured with; DejaVu Sans is there on
// every machine the program installs on.

#include <QStringList>

inline QStringList SansFontFamilies()
{
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
            QStringLiteral("DejaVu Sans")};
}
