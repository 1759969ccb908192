#pragma once

// A whole-number field with up and down arrows that, unlike QSpinBox, lets
// the user type any number while editing and only pulls it into the range
// when the field is left. Every change of the text is one Changed() signal,
// so a handler that stores the value on each change sees the correction too.

#include <QAbstractSpinBox>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    // Range and initial value in one go; the value is limited to the range.
    TSpinEdit(int minValue, int maxValue, int value, QWidget* parent = nullptr);

    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    // Changing a limit leaves the text alone; it is corrected when the field
    // is next left or set.
    void SetMinValue(int value);
    void SetMaxValue(int value);
    void SetRange(int minValue, int maxValue);

    // Longest text the user may type or paste; 0 means no limit. Values set
    // with SetValue are shown whole even when longer.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int length);

    // The whole number in the text; 1 when the text is not one (an empty
    // field, a lone sign, a number beyond 32 bits).
    int Value() const;
    // Shows value limited to MinValue..MaxValue.
    void SetValue(int value);

    QString Text() const;

    // The correction made when the field loses the focus: a number outside
    // the range becomes the nearer limit, text that is not a number becomes
    // MinValue. Also applied by Enter, so a dialog's default button never
    // takes a value outside the range. Changes the text only when needed.
    void CorrectValue();

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The text changed, for whatever reason: typing, the arrows, the wheel,
    // SetValue or the correction on leaving the field.
    void Changed();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Clamp(long long value) const;
    // The value a correction or a step starts from; false for non-numbers.
    bool NumericValue(long long& value) const;

    int FMinValue = 0;
    int FMaxValue = 100;
    int FMaxLength = 0;
};
