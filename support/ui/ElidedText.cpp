/*
 * Keeps a label's text shortened to its width through a hidden child object that holds the whole
 * text and re-fits on every resize or font change. SetElidedText finds that child by its object
 * name and creates it on the first call; FullText reads the stored text back, or the label's own
 * text when no child exists.
 */
#include "support/ui/ElidedText.h"

#include <QEvent>
#include <QFontMetrics>

namespace {

// Lives as a child of its label and keeps it fitted.
class TElider : public QObject {
public:
    TElider(QLabel* label, Qt::TextElideMode mode)
        : QObject(label),
          FLabel(label),
          FMode(mode)
    {
        setObjectName(QStringLiteral("elider"));
        label->installEventFilter(this);
        // An explicit minimum overrides the width of the whole text that a
        // label would otherwise ask of its layout.
        if (label->minimumWidth() == 0)
            label->setMinimumWidth(1);
    }

    void SetText(const QString& text, Qt::TextElideMode mode)
    {
        FText = text;
        FMode = mode;
        Fit();
    }

    const QString& Text() const { return FText; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FLabel && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
            Fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void Fit()
    {
        const int indent = FLabel->indent() > 0 ? FLabel->indent() : 0;
        // The room is the contents width less indent and margin on both sides; a 200-pixel
        // contents rect with indent 3 and margin 0 leaves 194 pixels.
        const int room = FLabel->contentsRect().width() - 2 * indent - 2 * FLabel->margin();
        // Before the label is laid out the room can be zero or less; the whole text is then set,
        // and the next resize fits it.
        const QString shown = room > 0 ? FLabel->fontMetrics().elidedText(FText, FMode, room) : FText;
        FLabel->setText(shown);
        FLabel->setToolTip(shown == FText ? QString() : FText);
    }

    QLabel* FLabel;
    Qt::TextElideMode FMode;
    QString FText;
};

// Only direct children are searched, so the elider of a label nested inside this one is never
// picked up.
TElider* EliderOf(const QLabel* label)
{
    return dynamic_cast<TElider*>(
        label->findChild<QObject*>(QStringLiteral("elider"), Qt::FindDirectChildrenOnly));
}

} // namespace

void SetElidedText(QLabel* label, const QString& text, Qt::TextElideMode mode)
{
    TElider* elider = EliderOf(label);
    if (elider == nullptr)
        elider = new TElider(label, mode);
    elider->SetText(text, mode);
}

QString FullText(const QLabel* label)
{
    const TElider* elider = EliderOf(label);
    return elider != nullptr ? elider->Text() : label->text();
}
