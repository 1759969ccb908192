// The number field: limits, typing beyond the range, the correction on
// leaving the field, and one Changed() per change of the text.

#include "support/ui/SpinEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

namespace {

// A window holding the field and a button to move the focus to.
struct TFieldWindow {
    // The window owns the field and the button through Qt parenting, so both go away with the
    // struct.
    QWidget window;
    TSpinEdit* field;
    QPushButton* button;

    // The default maxLength of 0 is passed to SetMaxLength as is; rows with 0 expect 11 typed
    // digits to be kept.
    TFieldWindow(int minValue, int maxValue, int value, int maxLength = 0)
    {
        auto* layout = new QHBoxLayout(&window);
        field = new TSpinEdit(minValue, maxValue, value, &window);
        field->SetMaxLength(maxLength);
        button = new QPushButton(QStringLiteral("Start Acquisition"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        // Shown and activated so focus can move between the field and the button; each test waits
        // until the window is active.
        window.show();
        window.activateWindow();
    }

    // The field's inner line edit. Keys typed here go through the same filtering a user's typing
    // does.
    QLineEdit* Edit() const { return field->findChild<QLineEdit*>(); }
};

} // namespace

class SpinEditTest : public QObject {
    Q_OBJECT

private slots:
    void setValueLimitsToRange_data()
    {
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // SetValue clamps to the range: 5000 becomes 999, 0 and -7 become 1, and INT_MAX becomes
        // 30000.
        QTest::newRow("above port range") << 1 << 999 << 5000 << "999";
        QTest::newRow("below port range") << 1 << 999 << 0 << "1";
        QTest::newRow("negative") << 1 << 999 << -7 << "1";
        QTest::newRow("inside") << 1 << 999 << 42 << "42";
        QTest::newRow("gap upper limit") << 1 << 30000 << 30000 << "30000";
        QTest::newRow("gap above") << 1 << 30000 << 2147483647 << "30000";
    }

    void setValueLimitsToRange()
    {
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(int, value);
        QFETCH(QString, shown);
        TSpinEdit field(minValue, maxValue, minValue);
        QSignalSpy changed(&field, &TSpinEdit::Changed);
        field.SetValue(value);
        QCOMPARE(field.Text(), shown);
        QCOMPARE(field.Value(), shown.toInt());
        // The field starts at minValue, so Changed fires only when the clamped text differs from
        // that. Setting 0 clamps to "1", the starting text, so no signal is sent.
        QCOMPARE(changed.count(), shown == QString::number(minValue) ? 0 : 1);
    }

    void valueOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Any text that is not a 32-bit integer reads as 1. The range is not applied while
        // reading, so "5000" reads as 5000.
        QTest::newRow("empty field") << "" << 1;
        QTest::newRow("lone minus") << "-" << 1;
        QTest::newRow("not a number") << "12a" << 1;
        QTest::newRow("beyond 32 bits") << "99999999999" << 1;
        QTest::newRow("out of range while typing") << "5000" << 5000;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("plain") << "12" << 12;
    }

    void valueOfText()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        TSpinEdit field(1, 999, 1);
        // The text is set on the inner edit directly, past the key filter, so refused characters
        // such as "a" can reach Value().
        field.findChild<QLineEdit*>()->setText(text);
        QCOMPARE(field.Value(), value);
    }

    void typingThenLeavingTheField_data()
    {
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<QString>("afterLeaving");
        // whileTyping is the text after the keys, and afterLeaving is the text once focus has
        // moved to the button. In the "4x2" row the letter is refused. In the 30000 rows a limit
        // of 5 refuses a sixth digit, while "50000" fits in 5 characters but is corrected to
        // 30000.
        QTest::newRow("above range") << 999 << 0 << "5000" << "5000" << "999";
        QTest::newRow("zero") << 999 << 0 << "0" << "0" << "1";
        QTest::newRow("negative") << 999 << 0 << "-5" << "-5" << "1";
        QTest::newRow("lone sign") << 999 << 0 << "+" << "+" << "1";
        QTest::newRow("letters refused") << 999 << 0 << "4x2" << "42" << "42";
        QTest::newRow("beyond 32 bits") << 999 << 0 << "99999999999" << "99999999999" << "999";
        QTest::newRow("in range") << 999 << 0 << "42" << "42" << "42";
        QTest::newRow("five characters at most") << 30000 << 5 << "123456" << "12345" << "12345";
        QTest::newRow("gap above range") << 30000 << 5 << "50000" << "50000" << "30000";
    }

    void typingThenLeavingTheField()
    {
        QFETCH(int, maxValue);
        QFETCH(int, maxLength);
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(QString, afterLeaving);
        TFieldWindow w(1, maxValue, 7, maxLength);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTRY_VERIFY(w.field->hasFocus());
        // Selecting all means the first typed character replaces the starting "7".
        w.Edit()->selectAll();
        QSignalSpy changed(w.field, &TSpinEdit::Changed);

        QTest::keyClicks(w.Edit(), typed);
        QCOMPARE(w.field->Text(), whileTyping);
        // One change per accepted character; the first replaces the selection.
        QCOMPARE(changed.count(), whileTyping.size());

        // Cleared so that only the correction made on leaving is counted.
        changed.clear();
        w.button->setFocus();
        QTRY_VERIFY(w.button->hasFocus());
        QCOMPARE(w.field->Text(), afterLeaving);
        // Leaving emits one Changed only when the correction alters the text: "5000" becomes "999"
        // with one signal, while "42" stays with none.
        QCOMPARE(changed.count(), afterLeaving == whileTyping ? 0 : 1);
    }

    void emptiedFieldReadsOneAndLeavesAsMinimum()
    {
        TFieldWindow w(5, 999, 40);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTRY_VERIFY(w.field->hasFocus());
        w.Edit()->selectAll();
        QTest::keyClick(w.Edit(), Qt::Key_Backspace);
        QCOMPARE(w.field->Text(), QString());
        // An empty field reads as 1 even though the minimum is 5; leaving the field then corrects
        // it to the minimum, not to 1.
        QCOMPARE(w.field->Value(), 1);
        w.button->setFocus();
        QTRY_COMPARE(w.field->Text(), QStringLiteral("5"));
    }

    void enterCorrectsBeforeTheDialogTakesIt()
    {
        TFieldWindow w(1, 30000, 600, 5);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTRY_VERIFY(w.field->hasFocus());
        w.Edit()->selectAll();
        QTest::keyClicks(w.Edit(), "99999");
        // Return, sent to the field itself, clamps "99999" to 30000 on the key press, while focus
        // is still in the field.
        QTest::keyClick(w.field, Qt::Key_Return);
        QCOMPARE(w.field->Value(), 30000);
    }

    void arrowKeysStepWithinRange()
    {
        TFieldWindow w(1, 999, 998);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTRY_VERIFY(w.field->hasFocus());
        QSignalSpy changed(w.field, &TSpinEdit::Changed);

        QTest::keyClick(w.field, Qt::Key_Up);
        QCOMPARE(w.field->Value(), 999);
        QCOMPARE(changed.count(), 1);
        QTest::keyClick(w.field, Qt::Key_Up); // at the limit: nothing changes
        QCOMPARE(w.field->Value(), 999);
        QCOMPARE(changed.count(), 1);
        QTest::keyClick(w.field, Qt::Key_Down);
        QCOMPARE(w.field->Value(), 998);
        QCOMPARE(changed.count(), 2);

        // SetValue(1) itself emits Changed, so the spy is cleared after it.
        w.field->SetValue(1);
        changed.clear();
        QTest::keyClick(w.field, Qt::Key_Down);
        QCOMPARE(w.field->Value(), 1);
        // At the minimum, Down changes nothing and emits nothing, just as Up does at the maximum.
        QCOMPARE(changed.count(), 0);
    }

    void arrowFromOutOfRangeTextComesBackInside()
    {
        TFieldWindow w(1, 999, 5);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTRY_VERIFY(w.field->hasFocus());
        w.Edit()->selectAll();
        QTest::keyClicks(w.Edit(), "5000");
        // Out-of-range text is first clamped and then stepped within the range: Up from "5000"
        // gives "999", not 5001.
        QTest::keyClick(w.field, Qt::Key_Up);
        QCOMPARE(w.field->Text(), QStringLiteral("999"));
        w.Edit()->selectAll();
        QTest::keyClick(w.Edit(), Qt::Key_Backspace);
        QTest::keyClick(w.field, Qt::Key_Up); // an empty field counts as 1
        QCOMPARE(w.field->Text(), QStringLiteral("2"));
    }

    void arrowButtonsAndWheelStep()
    {
        TFieldWindow w(1, 999, 10);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QSignalSpy changed(w.field, &TSpinEdit::Changed);

        // The arrow buttons are drawn by the style, not child widgets, so their rectangles are
        // asked from the style with an option describing an enabled spin box with a frame.
        QStyleOptionSpinBox option;
        option.initFrom(w.field);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        option.frame = true;
        const QRect up = w.field->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                          QStyle::SC_SpinBoxUp, w.field);
        const QRect down = w.field->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                            QStyle::SC_SpinBoxDown, w.field);
        QTest::mouseClick(w.field, Qt::LeftButton, {}, up.center());
        QCOMPARE(w.field->Value(), 11);
        QTest::mouseClick(w.field, Qt::LeftButton, {}, down.center());
        QTest::mouseClick(w.field, Qt::LeftButton, {}, down.center());
        // Three clicks step 10 to 11, then to 10 and 9, one Changed each.
        QCOMPARE(w.field->Value(), 9);
        QCOMPARE(changed.count(), 3);

        const QPointF inside(w.field->rect().center());
        // An angle delta of 120 is one wheel notch upward, which must step the value by exactly
        // one.
        QWheelEvent wheelUp(inside, w.field->mapToGlobal(inside), QPoint(), QPoint(0, 120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.field, &wheelUp);
        QCOMPARE(w.field->Value(), 10);
        QCOMPARE(changed.count(), 4);
    }
};

QTEST_MAIN(SpinEditTest)
#include "spin_edit_test.moc"
