/*
 * Builds one sunken plain-text label per panel description, either fixed-width or stretching, and
 * routes each text through the elision helper. The descriptions are kept so that each panel's own
 * elide mode is used whenever its text changes.
 */
#include "support/ui/PanelStatusBar.h"

#include "support/ui/ElidedText.h"

#include <QLabel>

TPanelStatusBar::TPanelStatusBar(QWidget* parent, const QString& name, const QList<TPanel>& panels)
    : QStatusBar(parent),
      FLayout(panels)
{
    setObjectName(name);
    for (int index = 0; index < panels.size(); ++index) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("%1Panel%2").arg(name).arg(index));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(3);
        if (panels[index].Width > 0)
            panel->setFixedWidth(panels[index].Width);
        // Stretch 0 for fixed panels and 1 for the others, so several panels of width 0 share the
        // room left equally.
        addWidget(panel, panels[index].Width > 0 ? 0 : 1);
        FPanels.append(panel);
    }
}

QString TPanelStatusBar::PanelText(int index) const
{
    return index >= 0 && index < FPanels.size() ? FullText(FPanels[index]) : QString();
}

void TPanelStatusBar::SetPanelText(int index, const QString& text)
{
    if (index < 0 || index >= FPanels.size())
        return;
    SetElidedText(FPanels[index], text, FLayout[index].Elide);
    if (FPanels[index]->isVisible())
        FPanels[index]->repaint();
}
