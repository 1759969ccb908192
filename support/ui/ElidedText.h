#pragma once

// Texts that fit: a label shows its text shortened with "…" where it does
// not fit its width, and then gives the whole text as its tooltip. The
// label re-fits whenever its width changes, and asks no width of its own
// from a layout (a long file name never widens a status bar).

#include <QLabel>
#include <QString>

void SetElidedText(QLabel* label, const QString& text, Qt::TextElideMode mode = Qt::ElideMiddle);

// The whole text last given to SetElidedText; the label's text when none was.
QString FullText(const QLabel* label);
