#include "support/ui/SpinEdit.h"

#include "support/KestrixBasicLibrary.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cstdint>

namespace {

// Digits with an optional sign in front: a number, even when it does not
// fit 32 bits.
bool LooksNumeric(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::Changed);
    lineEdit()->setText(QStringLiteral("0"));
}

TSpinEdit::TSpinEdit(int minValue, int maxValue, int value, QWidget* parent)
    : TSpinEdit(parent)
{
    SetRange(minValue, maxValue);
    SetValue(value);
}

void TSpinEdit::SetMinValue(int value)
{
    FMinValue = value;
    updateGeometry();
}

void TSpinEdit::SetMaxValue(int value)
{
    FMaxValue = value;
    updateGeometry();
}

void TSpinEdit::SetRange(int minValue, int maxValue)
{
    SetMinValue(minValue);
    SetMaxValue(maxValue);
}

void TSpinEdit::SetMaxLength(int length)
{
    FMaxLength = std::max(0, length);
}

int TSpinEdit::Value() const
{
    std::int32_t value = 0;
    return TryStrToInt(Text().toStdString(), value) ? value : 1;
}

void TSpinEdit::SetValue(int value)
{
    // setText leaves an equal text alone and then emits nothing, so Changed
    // reports real changes only.
    lineEdit()->setText(QString::number(Clamp(value)));
}

QString TSpinEdit::Text() const
{
    return lineEdit()->text();
}

bool TSpinEdit::NumericValue(long long& value) const
{
    const QString text = Text();
    std::int32_t parsed = 0;
    if (TryStrToInt(text.toStdString(), parsed)) {
        value = parsed;
        return true;
    }
    if (!LooksNumeric(text))
        return false;
    // Too long for 32 bits: beyond either limit, on the side of its sign.
    value = text.startsWith(u'-') ? -(1LL << 40) : (1LL << 40);
    return true;
}

int TSpinEdit::Clamp(long long value) const
{
    if (value < FMinValue)
        return FMinValue;
    if (value > FMaxValue)
        return FMaxValue;
    return static_cast<int>(value);
}

void TSpinEdit::CorrectValue()
{
    long long value = 0;
    if (!NumericValue(value)) {
        SetValue(FMinValue);
        return;
    }
    // A number already in range keeps its text as typed ("007" stays).
    if (value < FMinValue || value > FMaxValue)
        SetValue(Clamp(value));
}

void TSpinEdit::stepBy(int steps)
{
    long long value = 0;
    if (!NumericValue(value))
        value = Value();
    SetValue(Clamp(value + steps));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    long long value = 0;
    if (!NumericValue(value))
        value = Value();
    // An arrow is live when pressing it would change the text.
    const QString text = Text();
    StepEnabled enabled = StepNone;
    if (QString::number(Clamp(value + 1)) != text)
        enabled |= StepUpEnabled;
    if (QString::number(Clamp(value - 1)) != text)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TSpinEdit::validate(QString& input, int& /*pos*/) const
{
    if (FMaxLength > 0 && input.size() > FMaxLength)
        return QValidator::Invalid;
    for (const QChar c : input) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-')
            return QValidator::Invalid;
    }
    // Anything made of digits and signs may stand while typing; leaving the
    // field puts it right.
    return QValidator::Acceptable;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    CorrectValue();
    QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        CorrectValue();
    // The base class lets Enter go on to the dialog's default button.
    QAbstractSpinBox::keyPressEvent(event);
}

QSize TSpinEdit::sizeHint() const
{
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = std::max(metrics.horizontalAdvance(QString::number(FMinValue)),
                                   metrics.horizontalAdvance(QString::number(FMaxValue)))
                          + metrics.horizontalAdvance(u'0'); // room for the cursor
    const QSize content(textWidth, lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QSize TSpinEdit::minimumSizeHint() const
{
    return sizeHint();
}
