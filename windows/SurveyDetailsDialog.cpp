/*
 * Builds and runs the survey details dialog. Its Details tab holds free-text fields and the
 * expected sensor list. Its Criteria tab holds the survey start, one spin box per verdict
 * criterion and the periods set. EditSurveyDetails reads the survey file that belongs to the
 * record file, fills the dialog through SetDetails and runs it modally. OK goes through accept,
 * which checks the expected IDs, then the criteria, and only then writes Details() to FileName.
 * SetDetails must run before Details, because the FSet and FShown it fills decide whether an
 * unedited text is given back byte for byte.
 */
#include "windows/SurveyDetailsDialog.h"

#include "support/Errors.h"
#include "support/KestrixBasicLibrary.h"
#include "support/ui/LocalText.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A message names at most this many bad entries, then how many more.
constexpr std::size_t ProblemsShown = 10;

// Joins the first ProblemsShown problems one per line and, when there are more, adds a count line:
// 13 problems give 10 lines, then "... and 3 more". An empty vector gives an empty string.
QString ProblemList(const std::vector<std::string>& problems)
{
    QStringList lines;
    for (std::size_t i = 0; i < problems.size() && i < ProblemsShown; ++i)
        lines.append(FromLocal(problems[i]));
    if (problems.size() > ProblemsShown)
        lines.append(QStringLiteral("... and %1 more").arg(problems.size() - ProblemsShown));
    return lines.join(QChar('\n'));
}

} // namespace

// Creates every widget with an object name, lays out the two tabs and wires OK, Cancel, the CSV
// button and the expected-IDs text to their handlers.
TdlgSurveyDetails::TdlgSurveyDetails(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("dlgSurveyDetails");
    setWindowTitle("Survey details");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    edtSite = new QLineEdit(this);
    edtSite->setObjectName("edtSite");
    edtCustomer = new QLineEdit(this);
    edtCustomer->setObjectName("edtCustomer");
    edtTechnician = new QLineEdit(this);
    edtTechnician->setObjectName("edtTechnician");
    edtReceiver = new QLineEdit(this);
    edtReceiver->setObjectName("edtReceiver");
    edtReceiver->setPlaceholderText("Model and serial number");
    edtReceiverPosition = new QLineEdit(this);
    edtReceiverPosition->setObjectName("edtReceiverPosition");
    edtReceiverPosition->setPlaceholderText("Where it stood: building, room, height");
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName("memNotes");
    // Tab moves focus on instead of typing a tab character, so both plain-text boxes can be left
    // by keyboard.
    memNotes->setTabChangesFocus(true);
    memExpectedIDs = new QPlainTextEdit(this);
    memExpectedIDs->setObjectName("memExpectedIDs");
    memExpectedIDs->setTabChangesFocus(true);
    memExpectedIDs->setPlaceholderText("For example: 101, 102, 110-120");
    btnReadCsv = new QPushButton("&Read from CSV...", this);
    btnReadCsv->setObjectName("btnReadCsv");
    lblExpectedCount = new QLabel(this);
    lblExpectedCount->setObjectName("lblExpectedCount");
    lblExpectedCount->setTextFormat(Qt::PlainText);
    lblExpectedCount->setWordWrap(true);
    btnsOkCancel = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnsOkCancel->setObjectName("btnsOkCancel");

    lblRecordFile = new QLabel(this);
    lblRecordFile->setObjectName("lblRecordFile");
    lblRecordFile->setTextFormat(Qt::PlainText);

    auto* form = new QFormLayout;
    // Makes a caption whose mnemonic moves focus to buddy; the "Record file:" caption is made
    // without one, since its field is a label.
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* caption = new QLabel(text, this);
        caption->setBuddy(buddy);
        return caption;
    };
    form->addRow(new QLabel("Record file:", this), lblRecordFile);
    form->addRow(label("&Site:", edtSite), edtSite);
    form->addRow(label("C&ustomer:", edtCustomer), edtCustomer);
    form->addRow(label("&Technician:", edtTechnician), edtTechnician);
    form->addRow(label("&Receiver:", edtReceiver), edtReceiver);
    form->addRow(label("Receiver p&osition:", edtReceiverPosition), edtReceiverPosition);
    form->addRow(label("&Notes:", memNotes), memNotes);
    auto* expected = new QVBoxLayout;
    expected->addWidget(memExpectedIDs);
    auto* expectedRow = new QHBoxLayout;
    expectedRow->addWidget(lblExpectedCount, 1);
    expectedRow->addWidget(btnReadCsv);
    expected->addLayout(expectedRow);
    form->addRow(label("&Expected sensors:", memExpectedIDs), expected);
    tabPages = new QTabWidget(this);
    tabPages->setObjectName("tabPages");
    auto* detailsPage = new QWidget(tabPages);
    detailsPage->setLayout(form);
    tabPages->addTab(detailsPage, "&Details");

    auto* criteriaPage = new QWidget(tabPages);
    auto* criteria = new QFormLayout(criteriaPage);
    edtStart = new QLineEdit(criteriaPage);
    edtStart->setObjectName("edtStart");
    edtStart->setPlaceholderText("2026-03-02 07:00:00; empty: the first line");
    criteria->addRow(label("S&tart of the survey:", edtStart), edtStart);
    // One spin box per entry of VerdictCriteria(), ranged Min..Max and kept at the same index in
    // speCriteria. SetDetails and Details then walk both arrays by index, reaching each criterion
    // through its Field member pointer.
    for (std::size_t i = 0; i < VerdictCriterionCount; ++i) {
        const TVerdictCriterion& criterion = VerdictCriteria()[i];
        auto* spin = new QSpinBox(criteriaPage);
        spin->setObjectName(QStringLiteral("spe") + QString::fromLatin1(criterion.Key));
        spin->setRange(criterion.Min, criterion.Max);
        speCriteria[i] = spin;
        criteria->addRow(new QLabel(QString::fromLatin1(criterion.Caption) + QChar(':'), criteriaPage), spin);
    }
    edtPeriods = new QLineEdit(criteriaPage);
    edtPeriods->setObjectName("edtPeriods");
    edtPeriods->setPlaceholderText("For example: 100-110:300, 131:60");
    criteria->addRow(label("&Periods set (s):", edtPeriods), edtPeriods);
    auto* note = new QLabel("Saved with the survey, so that it is judged alike on any machine. "
                            "Without a period set, a sensor's period is found from its intervals.",
                            criteriaPage);
    note->setWordWrap(true);
    criteria->addRow(note);
    tabPages->addTab(criteriaPage, "&Criteria");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabPages);
    layout->addWidget(btnsOkCancel);
    resize(540, 480);

    connect(btnsOkCancel, &QDialogButtonBox::accepted, this, &TdlgSurveyDetails::accept);
    connect(btnsOkCancel, &QDialogButtonBox::rejected, this, &TdlgSurveyDetails::reject);
    connect(btnReadCsv, &QPushButton::clicked, this, &TdlgSurveyDetails::ReadCsv);
    connect(memExpectedIDs, &QPlainTextEdit::textChanged, this, &TdlgSurveyDetails::UpdateExpectedCount);
    // Runs once here so the label holds the empty-list text before any typing; textChanged only
    // covers later edits.
    UpdateExpectedCount();
}

// The free-text fields go through FromStoredText. FSet keeps the stored bytes and FShown the texts
// the fields then hold, and Details compares against both. The spin boxes show
// SurveyCriteria(details, defaults), so criteria the details lack appear as the defaults.
void TdlgSurveyDetails::SetDetails(const TSurveyDetails& details, const TVerdictSettings& defaults)
{
    edtSite->setText(FromStoredText(details.Site));
    edtCustomer->setText(FromStoredText(details.Customer));
    edtTechnician->setText(FromStoredText(details.Technician));
    edtReceiver->setText(FromStoredText(details.Receiver));
    edtReceiverPosition->setText(FromStoredText(details.ReceiverPosition));
    memNotes->setPlainText(FromStoredText(details.Notes));
    memExpectedIDs->setPlainText(FromLocal(ExpectedIDsText(details.ExpectedIDs)));
    FSet = details;
    // As the fields give them back (a notes field, for one, keeps no CR).
    FShown = FieldTexts();
    edtStart->setText(FromLocal(SurveyStartText(details.Start)));
    const TVerdictSettings criteria = SurveyCriteria(details, defaults);
    for (std::size_t i = 0; i < VerdictCriterionCount; ++i)
        speCriteria[i]->setValue(criteria.*VerdictCriteria()[i].Field);
    edtPeriods->setText(FromLocal(PeriodSettingsText(details.Periods)));
}

std::array<QString, 6> TdlgSurveyDetails::FieldTexts() const
{
    return {edtSite->text(),     edtCustomer->text(),         edtTechnician->text(),
            edtReceiver->text(), edtReceiverPosition->text(), memNotes->toPlainText()};
}

// A text equal to what SetDetails showed yields the stored string from FSet untouched. An edited
// one goes through ToStoredText, with the old string passed along. Expected IDs keep only what
// parses, and a start that ParseSurveyStart refuses is stored as -1. HaveCriteria is always set,
// so a save writes the criteria shown, defaults included.
TSurveyDetails TdlgSurveyDetails::Details() const
{
    TSurveyDetails details;
    const std::array<QString, 6> texts = FieldTexts();
    // These arrays pair by index with the order FieldTexts returns: site, customer, technician,
    // receiver, position, notes.
    const std::array<const std::string*, 6> set = {&FSet.Site,     &FSet.Customer,         &FSet.Technician,
                                                   &FSet.Receiver, &FSet.ReceiverPosition, &FSet.Notes};
    const std::array<std::string*, 6> fields = {&details.Site,     &details.Customer,         &details.Technician,
                                                &details.Receiver, &details.ReceiverPosition, &details.Notes};
    for (std::size_t i = 0; i < texts.size(); ++i)
        *fields[i] = texts[i] == FShown[i] ? *set[i] : ToStoredText(texts[i], *set[i]);
    details.ExpectedIDs = ParseExpectedIDs(ToLocal(memExpectedIDs->toPlainText())).IDs;
    if (!ParseSurveyStart(ToLocal(edtStart->text()), details.Start))
        details.Start = -1;
    details.HaveCriteria = true;
    for (std::size_t i = 0; i < VerdictCriterionCount; ++i)
        details.Criteria.*VerdictCriteria()[i].Field = speCriteria[i]->value();
    details.Periods = ParsePeriodSettings(ToLocal(edtPeriods->text()));
    return details;
}

// An empty start is no problem; a non-empty one that ParseSurveyStart refuses is.
// ParsePeriodSettings is called here only for the problems it appends to the vector, and its
// result is dropped.
std::vector<std::string> TdlgSurveyDetails::CriteriaProblems() const
{
    std::vector<std::string> problems;
    const std::string start = ToLocal(edtStart->text().trimmed());
    std::int64_t seconds = 0;
    if (!start.empty() && !ParseSurveyStart(start, seconds))
        problems.push_back("'" + start + "' is not a start such as 2026-03-02 07:00:00");
    ParsePeriodSettings(ToLocal(edtPeriods->text()), &problems);
    return problems;
}

// Shows the number of IDs that parse, or that none are expected, then the first problem and how
// many others: with three problems it appends the first and " (and 2 more)".
void TdlgSurveyDetails::UpdateExpectedCount()
{
    const TExpectedIDsParse parsed = ParseExpectedIDs(ToLocal(memExpectedIDs->toPlainText()));
    QString text = parsed.IDs.empty() ? QStringLiteral("No expected sensors: none is judged \"Not heard\".")
                                      : QStringLiteral("%1 expected sensors.").arg(parsed.IDs.size());
    if (!parsed.Problems.empty())
        text += QStringLiteral(" ") + FromLocal(parsed.Problems.front())
                + (parsed.Problems.size() > 1 ? QStringLiteral(" (and %1 more)").arg(parsed.Problems.size() - 1)
                                              : QString());
    lblExpectedCount->setText(text);
}

// When the file gave IDs and the box already holds text, the user chooses Add, Replace or Cancel.
// When the box is empty, the file's IDs are put in, unless the file gave only problems; in that
// case the box stays empty. When the file gave no IDs but the box holds text, nothing changes. Any
// problems are then warned about and the result is false.
bool TdlgSurveyDetails::LoadCsv(const std::string& csvFile)
{
    const TExpectedIDsParse parsed = ReadExpectedIDsCsv(csvFile);
    const QString typedText = memExpectedIDs->toPlainText();
    if (!parsed.IDs.empty() && !typedText.trimmed().isEmpty()) {
        const TExpectedIDsParse typed = ParseExpectedIDs(ToLocal(typedText));
        QMessageBox box(QMessageBox::Question, windowTitle(),
                        QStringLiteral("The list holds %1 expected sensors already. Replace them with "
                                       "the %2 of %3, or add those to them?")
                            .arg(typed.IDs.size())
                            .arg(parsed.IDs.size())
                            .arg(FromLocal(NameOf(csvFile))),
                        QMessageBox::Cancel, this);
        QPushButton* add = box.addButton("&Add", QMessageBox::AcceptRole);
        add->setObjectName("btnAdd");
        QPushButton* replace = box.addButton("&Replace", QMessageBox::DestructiveRole);
        replace->setObjectName("btnReplace");
        // Add is the default button, so Enter keeps what was typed and adds the file's IDs to it.
        box.setDefaultButton(add);
        box.exec();
        // When the typed text parses, the two ID lists are joined into one. Otherwise the file's
        // IDs are appended on a new line after the text exactly as typed.
        if (box.clickedButton() == add) {
            // What cannot be read yet stays as typed, for the user to mend.
            memExpectedIDs->setPlainText(
                typed.Problems.empty()
                    ? FromLocal(ExpectedIDsText(JoinExpectedIDs(typed.IDs, parsed.IDs)))
                    : typedText + QChar('\n') + FromLocal(ExpectedIDsText(parsed.IDs)));
        } else if (box.clickedButton() == replace) {
            memExpectedIDs->setPlainText(FromLocal(ExpectedIDsText(parsed.IDs)));
        } else {
            return false;
        }
    } else if (typedText.trimmed().isEmpty() && (!parsed.IDs.empty() || parsed.Problems.empty())) {
        memExpectedIDs->setPlainText(FromLocal(ExpectedIDsText(parsed.IDs)));
    }
    // Problems are reported even after a merge or replace; the IDs that could be read stay in the
    // box, yet the result is false.
    if (parsed.Problems.empty())
        return true;
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Some entries of %1 are no sensor IDs and were left out:\n%2")
                             .arg(FromLocal(csvFile), ProblemList(parsed.Problems)));
    return false;
}

// The file dialog starts in the folder of FileName, the survey file. An empty result means the
// user cancelled, and nothing is read.
void TdlgSurveyDetails::ReadCsv()
{
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Read expected sensors from a CSV file"), FromLocal(FolderOf(FileName)),
        QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!chosen.isEmpty())
        LoadCsv(ToLocal(chosen));
}

// Checks the expected IDs, then the criteria, then the write. Each failure shows a message and
// returns without closing, and the two parse checks also turn to the tab concerned. Only a
// successful write reaches QDialog::accept.
void TdlgSurveyDetails::accept()
{
    const TExpectedIDsParse parsed = ParseExpectedIDs(ToLocal(memExpectedIDs->toPlainText()));
    if (!parsed.Problems.empty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("These expected sensors cannot be read:\n%1")
                                 .arg(ProblemList(parsed.Problems)));
        // Tab 0 is Details, which holds the expected IDs.
        tabPages->setCurrentIndex(0);
        memExpectedIDs->setFocus();
        return;
    }
    if (const std::vector<std::string> problems = CriteriaProblems(); !problems.empty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("These criteria cannot be read:\n%1").arg(ProblemList(problems)));
        // Tab 1 is Criteria, which holds the start and periods fields.
        tabPages->setCurrentIndex(1);
        return;
    }
    // Any std::exception from the write is shown as an error, and the dialog stays open with the
    // edits intact.
    try {
        WriteSurveyDetails(FileName, Details());
    } catch (const std::exception& error) {
        QMessageBox::critical(this, windowTitle(), FromLocal(error.what()));
        return;
    }
    QDialog::accept();
}

// FileName is derived from the record file before the read, so the same path is read and later
// written. Problems met while reading are warned about, but the dialog still opens with what could
// be read. True only when accept's write succeeded.
bool EditSurveyDetails(QWidget* owner, const std::string& recordFile, const std::string& settingsFile)
{
    TdlgSurveyDetails dialog(owner);
    dialog.FileName = SurveyDetailsFileName(recordFile);
    std::vector<std::string> problems;
    dialog.SetDetails(ReadSurveyDetails(dialog.FileName, &problems), ReadVerdictSettings(settingsFile));
    if (!problems.empty())
        QMessageBox::warning(owner, dialog.windowTitle(), ProblemList(problems));
    dialog.lblRecordFile->setText(FromLocal(NameOf(recordFile)));
    dialog.lblRecordFile->setToolTip(FromLocal(recordFile));
    return dialog.exec() == QDialog::Accepted;
}
