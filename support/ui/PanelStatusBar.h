#pragma once

// A status bar of sunken text panels, named "<bar's name>Panel<index>". A
// panel with a width keeps it whatever its text; one of width 0 takes the
// room left. A text too long for its panel is shortened (ElidedText.h).
// Setting a text paints it at once, so that it is seen also while a long
// operation keeps the event loop waiting.

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;

class TPanelStatusBar : public QStatusBar {
public:
    struct TPanel {
        int Width = 0;
        Qt::TextElideMode Elide = Qt::ElideRight;
    };

    TPanelStatusBar(QWidget* parent, const QString& name, const QList<TPanel>& panels);

    // The whole text of a panel; empty for an index out of range.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);

private:
    QList<QLabel*> FPanels;
    QList<TPanel> FLayout;
};
