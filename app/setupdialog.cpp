// SPDX-License-Identifier: GPL-3.0-or-later
#include "setupdialog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <tuple>
#include <utility>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "calendarfile.h"
#include "qtquoted.h"
#include "safefile.h"
#include "schoolcheck.h"
#include "schoolclock.h"
#include "schoolfile.h"

namespace {

// The codes are the combo box's item data and their order is the order shown. The first one is
// also what the dialog falls back to when the plan's state is not in the list.
constexpr const char* stateCodes[] = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV",
                                      "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};
// A lesson's length, for the end of a row that is added.
constexpr int lessonMinutes = 45;

// These are the column positions in the tables. They must stay in step with the header labels and
// column counts set in buildPlanBox() and buildFreeDayBox().
enum PeriodColumn { NameColumn, StartColumn, EndColumn, BreakColumn, CanteenColumn };
enum FreeDayColumn { DayNameColumn, DayStartColumn, DayEndColumn };

QString path(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// A name is checked as it is typed: its editor hands on every keystroke.
class NameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        // commitData makes the view write the text into the cell, whose itemChanged then starts
        // the check. textEdited fires for the user's typing only, not when the view fills the
        // editor. The const_cast is needed because createEditor() is const and the signal is not.
        connect(editor, &QLineEdit::textEdited, this,
                [this, editor] { Q_EMIT const_cast<NameDelegate*>(this)->commitData(editor); });
        return editor;
    }
};

// Times and dates are picked with Qt's editors, in the forms the clock
// shows, and checked at every step of the editor too.
class TimeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell holds a QTime, not text. The locale is ignored, so the table shows the same 24-hour
    // form as the editor.
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return value.toTime().toString(QStringLiteral("HH:mm"));
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* editor = new QTimeEdit(parent);
        editor->setDisplayFormat(QStringLiteral("HH:mm"));
        // Committing at each change of the time lets the early-end pickers and the messages follow
        // while the editor is still open.
        connect(editor, &QTimeEdit::timeChanged, this,
                [this, editor] { Q_EMIT const_cast<TimeDelegate*>(this)->commitData(editor); });
        return editor;
    }
};

// The cell holds a QDate and this class sets only how it is shown and picked. setFreeDayRow() and
// edits() convert between the QDate and the ISO text of the school file.
class DateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override
    {
        auto* editor = new QDateEdit(parent);
        editor->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        editor->setCalendarPopup(true);
        return editor;
    }
};

// Minutes count from midnight: 495 gives 08:15. The remainder by 24 keeps the hour valid for
// QTime, so 1440 becomes 00:00 rather than an invalid time.
QTime timeOf(int minutes)
{
    return QTime(minutes / 60 % 24, minutes % 60);
}

// The way back from timeOf() for values below 1440. The time must be valid: an invalid QTime
// reports -1 for hour and minute, which would give -61.
int minutesOf(const QTime& t)
{
    return t.hour() * 60 + t.minute();
}

// The property set here is how showErrorColour() finds these labels, so a message label made in
// another way would not get the red. It stays hidden until there is a message.
QLabel* errorLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setProperty("klingelwerkError", true);
    label->setVisible(false);
    return label;
}

// The part of the dialog a decoder message concerns, by the member it names
// first after the file's label.
enum class Part { State, Periods, EveEnds, FreeDays, Links, Other };

Part partOf(const QString& message)
{
    // An end of the day rules ("22.12.2026: Schluss um 11:15 ist nicht …").
    if (message.contains(QStringLiteral(": Schluss um "))) return Part::EveEnds;
    // The quotation marks are part of the search text. Without them "EveEnd" would also be found
    // inside "SummerEveEnd", and a short name inside any longer one.
    const std::pair<const char*, Part> members[] = {
        {"„State“", Part::State},          {"„Periods“", Part::Periods},
        {"„SummerEveEnd“", Part::EveEnds}, {"„EveEnd“", Part::EveEnds},
        {"„FreeDays“", Part::FreeDays},    {"„WebURL“", Part::Links},
        {"„Mail“", Part::Links},
    };
    // The earliest position in the message decides, not the order of the table: with „FreeDays“ at
    // 12 and „State“ at 30 the part is FreeDays. A message that names none of them stays Other and
    // is shown above the buttons.
    qsizetype first = -1;
    Part part = Part::Other;
    for (const auto& [member, p] : members) {
        const qsizetype at = message.indexOf(QString::fromUtf8(member));
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            part = p;
        }
    }
    return part;
}

// Why a file could not be written, for the teacher.
QString writeErrorText(int err)
{
    // The common causes get a plain German phrase that fits after "konnte nicht gespeichert
    // werden:". Other codes use the general text.
    switch (err) {
        case EACCES:
        case EPERM:
            return QStringLiteral("keine Schreibberechtigung");
        case EROFS:
            return QStringLiteral("der Datenträger ist schreibgeschützt");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("kein Platz mehr auf dem Datenträger");
        default:
            return QString::fromStdString(fileErrorText(err));
    }
}

}  // namespace

// Empty when no personal configuration folder is known. save() refuses an empty path, so callers
// need not test for it before opening the dialog.
std::filesystem::path SetupDialog::userSchoolFile()
{
    const auto folder = userConfigFolder();
    return folder ? *folder / "school.json" : std::filesystem::path();
}

// Takes over what it needs from `inForce`, builds the boxes empty, fills them and then runs the
// first check. `original_` keeps the bytes of the file in force: each check writes the edits onto
// these, not onto the result of the check before.
SetupDialog::SetupDialog(const Configuration& inForce, Options options, QWidget* parent)
    : QDialog(parent),
      options_(std::move(options)),
      original_(inForce.schoolBytes),
      calendarFile_(inForce.calendarFile),
      calendarShipped_(inForce.calendarShipped),
      holidays_(inForce.holidays),
      originalEveEnds_(inForce.plan.eveEnds)
{
    // A caller may set the file and the question itself; what it leaves empty gets the usual path
    // and a message box. In that box only Yes confirms, so closing it counts as no.
    if (options_.userFile.empty()) options_.userFile = userSchoolFile();
    if (!options_.confirm)
        options_.confirm = [](QWidget* parent, const QString& question) {
            return QMessageBox::question(parent, QStringLiteral("Schule einrichten"), question) ==
                   QMessageBox::Yes;
        };
    setObjectName(QStringLiteral("setupDialog"));
    setWindowTitle(QStringLiteral("Schule einrichten"));
    if (options_.scale != 1) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * options_.scale);
        setFont(f);
    }

    auto* outer = new QVBoxLayout(this);
    origin_ = new QLabel(this);
    origin_->setObjectName(QStringLiteral("origin"));
    origin_->setWordWrap(true);
    // An empty path means the shipped plan is in force, the user's own path means their copy, and
    // any other path is taken as the IT support's file. Saving goes to `options_.userFile` in all
    // three cases.
    const std::filesystem::path& file = inForce.schoolFile;
    const QString user = path(options_.userFile);
    if (file.empty())
        origin_->setText(QStringLiteral("Es gilt der mitgelieferte Plan. „Speichern“ legt die "
                                        "Schuldatei %1 an.")
                             .arg(inQuotes(user)));
    else if (file == options_.userFile)
        origin_->setText(QStringLiteral("Schuldatei: %1").arg(inQuotes(user)));
    else
        origin_->setText(
            QStringLiteral("Es gilt die Schuldatei der IT-Betreuung %1. „Speichern“ legt eine "
                           "eigene Kopie nur für diesen Benutzer an (%2); sie gilt dann vor der "
                           "Datei der IT-Betreuung, die unverändert bleibt.")
                .arg(inQuotes(path(file)), inQuotes(user)));
    // Only a fallback of the school file is told here, since it means the fields show an earlier
    // valid version and not what the file now holds.
    for (const ConfigFallback& f : inForce.fallbacks)
        if (f.role == ConfigFallback::Role::School)
            origin_->setText(origin_->text() +
                             QStringLiteral(" Die Datei ist fehlerhaft; hier steht die letzte "
                                            "gültige Fassung."));
    outer->addWidget(origin_);

    // Only the boxes and notes scroll. The origin text, the save error and the buttons lie
    // outside, so they stay in view however long the plan is.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field, not to the frame
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    const SchoolPlan& plan = inForce.plan;
    // The build functions keep pointers to their fields but not to the group boxes, which are
    // reached as the fields' parent. A field moved into a nested widget would therefore put only
    // that widget into the column. The early ends use their error label for this, because their
    // form is a layout and not a widget.
    buildStateBox();
    column->addWidget(state_->parentWidget());
    buildPlanBox();
    column->addWidget(periods_->parentWidget());
    buildEveEndBox();
    column->addWidget(eveEndsError_->parentWidget());
    buildFreeDayBox();
    column->addWidget(freeDays_->parentWidget());
    buildLinkBox();
    column->addWidget(webUrl_->parentWidget());

    // What the dialog keeps without showing it for editing.
    QStringList kept;
    if (!plan.plans.empty()) kept << QStringLiteral("%1 eigene Pläne").arg(plan.plans.size());
    // An empty entry stands for a weekday without a plan of its own, so the entries are counted
    // rather than the size taken.
    const auto weekdays = std::count_if(plan.weekdays.begin(), plan.weekdays.end(),
                                        [](const std::string& w) { return !w.empty(); });
    if (weekdays > 0) kept << QStringLiteral("Pläne für %1 Wochentage").arg(weekdays);
    if (!plan.specialDays.empty())
        kept << QStringLiteral("%1 Sondertage").arg(plan.specialDays.size());
    kept_ = new QLabel(body);
    kept_->setObjectName(QStringLiteral("kept"));
    kept_->setWordWrap(true);
    kept_->setText(
        (kept.isEmpty() ? QString()
                        : QStringLiteral("Die Schuldatei hat außerdem %1; sie bleiben, wie sie "
                                         "sind. ")
                              .arg(kept.join(QStringLiteral(", ")))) +
        QStringLiteral("Eigene Pläne, Wochentage, Sondertage und alles Weitere stehen in der "
                       "Schuldatei; siehe „Klingelwerk für die eigene Schule einrichten“."));
    column->addWidget(kept_);
    warningLines_ = new QLabel(body);
    warningLines_->setObjectName(QStringLiteral("warnings"));
    warningLines_->setWordWrap(true);
    warningLines_->setVisible(false);
    column->addWidget(warningLines_);
    column->addStretch(1);

    saveError_ = errorLabel(QStringLiteral("saveError"), this);
    outer->addWidget(saveError_);
    auto* buttons = new QDialogButtonBox(this);
    save_ = buttons->addButton(QStringLiteral("Speichern"), QDialogButtonBox::AcceptRole);
    save_->setObjectName(QStringLiteral("save"));
    save_->setDefault(true);
    reset_ = buttons->addButton(QStringLiteral("Auf die Vorgabe zurücksetzen"),
                                QDialogButtonBox::ResetRole);
    reset_->setObjectName(QStringLiteral("reset"));
    // Without a file of the user's own there is nothing to delete. An empty path counts as not
    // existing, so the button is off then too.
    reset_->setEnabled(std::filesystem::exists(options_.userFile));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // The dialog closes only after a successful save; otherwise it stays open with the edits and
    // the message.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (save()) accept();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (resetToDefault()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);

    // Fill in last, so that nothing checks a half-built dialog.
    state_->setCurrentIndex(std::max(0, state_->findData(QString::fromStdString(plan.state))));
    // The rows must exist before setPeriodRow() fills them, because setting an item outside the
    // table's rows has no effect.
    periods_->setRowCount(int(plan.periods.size()));
    for (std::size_t i = 0; i < plan.periods.size(); ++i) setPeriodRow(int(i), plan.periods[i]);
    freeDays_->setRowCount(int(plan.freeDays.size()));
    for (std::size_t i = 0; i < plan.freeDays.size(); ++i) setFreeDayRow(int(i), plan.freeDays[i]);
    webUrl_->setText(QString::fromStdString(plan.webUrl));
    mail_->setText(QString::fromStdString(plan.mail));
    // rebuildEveEnds() has no pickers to read at its first run and takes the early ends from here
    // instead.
    shownEveEnds_ = plan.eveEnds;
    // From here on the change handlers act. stateChanged() is then called once by hand: it sets
    // the calendar note, builds the early-end pickers and runs the first check.
    building_ = false;
    stateChanged();
    state_->setFocus();
    showErrorColour();
    // The minimum grows with the scale like the font: at 1.5 it is 960 by 840. A larger size hint
    // wins.
    resize(sizeHint().expandedTo(QSize(640, 560) * options_.scale));
}

SetupDialog::~SetupDialog() = default;

void SetupDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Setting a label's palette in showErrorColour() sends the event to that label and not to the
    // dialog, so this does not call itself again.
    if (event->type() == QEvent::PaletteChange) showErrorColour();
}

// Messages in red that reads on either scheme: at least 4.5:1 on the light
// page and on the dark one.
void SetupDialog::showErrorColour()
{
    // Lightness runs from 0 to 255, so the window's own background decides at the half, whatever
    // the desktop calls its scheme.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor red = dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x1E, 0x1E);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->property("klingelwerkError").toBool()) {
            QPalette p = label->palette();
            // A label that already has the right red is left alone, which spares a palette change
            // and a repaint.
            if (p.color(QPalette::WindowText) == red) continue;
            p.setColor(QPalette::WindowText, red);
            label->setPalette(p);
        }
}

void SetupDialog::buildStateBox()
{
    auto* box = new QGroupBox(QStringLiteral("Bundesland"), this);
    auto* layout = new QVBoxLayout(box);
    state_ = new QComboBox(box);
    state_->setObjectName(QStringLiteral("state"));
    state_->setAccessibleName(QStringLiteral("Bundesland"));
    // Filled before the signal is connected, because adding the first item to an empty box already
    // changes the current index.
    for (const char* code : stateCodes)
        state_->addItem(QString::fromStdString(stateName(code)), QString::fromLatin1(code));
    connect(state_, &QComboBox::currentIndexChanged, this, &SetupDialog::stateChanged);
    layout->addWidget(state_);
    calendarNote_ = new QLabel(box);
    calendarNote_->setObjectName(QStringLiteral("calendarNote"));
    calendarNote_->setWordWrap(true);
    layout->addWidget(calendarNote_);
    stateError_ = errorLabel(QStringLiteral("stateError"), box);
    layout->addWidget(stateError_);
}

void SetupDialog::buildPlanBox()
{
    auto* box = new QGroupBox(QStringLiteral("Klingelplan"), this);
    auto* layout = new QVBoxLayout(box);
    // No rows yet, and five columns, one for each value of PeriodColumn.
    periods_ = new QTableWidget(0, 5, box);
    periods_->setObjectName(QStringLiteral("periods"));
    periods_->setAccessibleName(QStringLiteral("Klingelplan"));
    periods_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Beginn"),
                                         QStringLiteral("Ende"), QStringLiteral("Pause"),
                                         QStringLiteral("Mensa")});
    periods_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    periods_->setSelectionBehavior(QAbstractItemView::SelectRows);
    periods_->setSelectionMode(QAbstractItemView::SingleSelection);
    periods_->setTabKeyNavigation(false);  // Tab leaves the table; the arrows move in it
    periods_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    periods_->setItemDelegateForColumn(NameColumn, new NameDelegate(periods_));
    periods_->setItemDelegateForColumn(StartColumn, new TimeDelegate(periods_));
    periods_->setItemDelegateForColumn(EndColumn, new TimeDelegate(periods_));
    periods_->setMinimumHeight(240);
    // Fires for edited cells and for ticked boxes. The pickers are rebuilt first, as they offer
    // the lessons' names and ends and check() reads the choices from them.
    connect(periods_, &QTableWidget::itemChanged, this, [this] {
        if (building_) return;
        rebuildEveEnds();
        check();
    });
    layout->addWidget(periods_);
    auto* row = new QHBoxLayout;
    const std::pair<const char*, const char*> actions[] = {
        {"addPeriod", "Zeile hinzufügen"},
        {"removePeriod", "Zeile entfernen"},
        {"periodUp", "Nach oben"},
        {"periodDown", "Nach unten"},
    };
    for (const auto& [name, text] : actions) {
        auto* button = new QPushButton(QString::fromUtf8(text), box);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
        // The name is copied into the handler, since the loop's own variables are gone by the time
        // of a click.
        const QString n = QString::fromLatin1(name);
        connect(button, &QPushButton::clicked, this, [this, n] {
            if (n == QLatin1String("addPeriod")) addPeriod();
            if (n == QLatin1String("removePeriod")) removePeriod();
            if (n == QLatin1String("periodUp")) movePeriod(-1);
            if (n == QLatin1String("periodDown")) movePeriod(1);
        });
    }
    row->addStretch(1);
    layout->addLayout(row);
    periodsError_ = errorLabel(QStringLiteral("periodsError"), box);
    layout->addWidget(periodsError_);
}

void SetupDialog::buildEveEndBox()
{
    auto* box = new QGroupBox(QStringLiteral("Früher Schluss"), this);
    auto* layout = new QVBoxLayout(box);
    auto* hint = new QLabel(
        QStringLiteral("Unterrichtsschluss am letzten Schultag vor den Ferien dieses Namens:"),
        box);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // The form stays empty here. rebuildEveEnds() fills it, and does so again at each change of
    // the plan or the state.
    eveEndForm_ = new QFormLayout;
    layout->addLayout(eveEndForm_);
    eveEndsError_ = errorLabel(QStringLiteral("eveEndsError"), box);
    layout->addWidget(eveEndsError_);
}

void SetupDialog::buildFreeDayBox()
{
    auto* box = new QGroupBox(QStringLiteral("Freie Tage"), this);
    auto* layout = new QVBoxLayout(box);
    freeDays_ = new QTableWidget(0, 3, box);
    freeDays_->setObjectName(QStringLiteral("freeDays"));
    freeDays_->setAccessibleName(QStringLiteral("Freie Tage"));
    freeDays_->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Erster Tag"), QStringLiteral("Letzter Tag")});
    freeDays_->horizontalHeader()->setSectionResizeMode(DayNameColumn, QHeaderView::Stretch);
    freeDays_->setSelectionBehavior(QAbstractItemView::SelectRows);
    freeDays_->setSelectionMode(QAbstractItemView::SingleSelection);
    freeDays_->setTabKeyNavigation(false);
    freeDays_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    freeDays_->setItemDelegateForColumn(DayNameColumn, new NameDelegate(freeDays_));
    freeDays_->setItemDelegateForColumn(DayStartColumn, new DateDelegate(freeDays_));
    freeDays_->setItemDelegateForColumn(DayEndColumn, new DateDelegate(freeDays_));
    freeDays_->setMinimumHeight(120);
    // Free days add no names to the early-end pickers, which come from the calendar and the school
    // file, so a check is enough.
    connect(freeDays_, &QTableWidget::itemChanged, this, [this] {
        if (!building_) check();
    });
    layout->addWidget(freeDays_);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Tag hinzufügen"), box);
    add->setObjectName(QStringLiteral("addFreeDay"));
    connect(add, &QPushButton::clicked, this, &SetupDialog::addFreeDay);
    auto* remove = new QPushButton(QStringLiteral("Tag entfernen"), box);
    remove->setObjectName(QStringLiteral("removeFreeDay"));
    connect(remove, &QPushButton::clicked, this, &SetupDialog::removeFreeDay);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    layout->addLayout(row);
    freeDaysError_ = errorLabel(QStringLiteral("freeDaysError"), box);
    layout->addWidget(freeDaysError_);
}

void SetupDialog::buildLinkBox()
{
    auto* box = new QGroupBox(QStringLiteral("Links"), this);
    auto* layout = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    webUrl_ = new QLineEdit(box);
    webUrl_->setObjectName(QStringLiteral("webUrl"));
    webUrl_->setAccessibleName(QStringLiteral("Webadresse der Schule"));
    webUrl_->setPlaceholderText(QStringLiteral("https://…"));
    mail_ = new QLineEdit(box);
    mail_->setObjectName(QStringLiteral("mail"));
    mail_->setAccessibleName(QStringLiteral("Mail"));
    // addRow() makes the field the label's buddy, so the letter after the & moves the focus there.
    form->addRow(QStringLiteral("&Webadresse (https):"), webUrl_);
    form->addRow(QStringLiteral("&Mail:"), mail_);
    for (QLineEdit* edit : {webUrl_, mail_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!building_) check();
        });
    layout->addLayout(form);
    linksError_ = errorLabel(QStringLiteral("linksError"), box);
    layout->addWidget(linksError_);
}

// Replaces the row's five items; the table deletes those that were there. The row must exist
// already. The caller has to rebuild the early ends and check afterwards, because the change
// handler is held off here.
void SetupDialog::setPeriodRow(int row, const Slot& slot)
{
    // Each item set fires itemChanged, and the handler reads whole rows through periods(), which
    // would meet null items in a row half filled. The former value is put back at the end, so the
    // call also works during construction.
    const bool wasBuilding = std::exchange(building_, true);
    auto* name = new QTableWidgetItem(QString::fromStdString(slot.name));
    auto* start = new QTableWidgetItem;
    start->setData(Qt::EditRole, timeOf(slot.start));
    auto* end = new QTableWidgetItem;
    end->setData(Qt::EditRole, timeOf(slot.end));
    periods_->setItem(row, NameColumn, name);
    periods_->setItem(row, StartColumn, start);
    periods_->setItem(row, EndColumn, end);
    for (const auto& [column, on, label] :
         {std::tuple{BreakColumn, slot.pause, "Pause"}, {CanteenColumn, slot.canteen, "Mensa"}}) {
        auto* item = new QTableWidgetItem;
        // Without the editable flag the cell opens no text editor and can only be ticked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        // The tick boxes show no text, so a screen reader gets the column's word from this role.
        item->setData(Qt::AccessibleTextRole, QString::fromUtf8(label));
        periods_->setItem(row, column, item);
    }
    building_ = wasBuilding;
}

// Fills the three cells of an existing row with the handler held off, as setPeriodRow() does.
void SetupDialog::setFreeDayRow(int row, const Holiday& day)
{
    const bool wasBuilding = std::exchange(building_, true);
    freeDays_->setItem(row, DayNameColumn, new QTableWidgetItem(QString::fromStdString(day.name)));
    for (const auto& [column, key] :
         {std::pair{DayStartColumn, &day.start}, {DayEndColumn, &day.end}}) {
        auto* item = new QTableWidgetItem;
        // Text that is no ISO date gives an invalid QDate, which edits() would hand on as an empty
        // string.
        item->setData(Qt::EditRole, QDate::fromString(QString::fromStdString(*key), Qt::ISODate));
        freeDays_->setItem(row, column, item);
    }
    building_ = wasBuilding;
}

// The result has one entry per table row, breaks included, so its index is the row number;
// addPeriod() and movePeriod() rely on that. Every row must have its five items, since they are
// used without a null test.
std::vector<Slot> SetupDialog::periods() const
{
    std::vector<Slot> out;
    for (int r = 0; r < periods_->rowCount(); ++r) {
        Slot s;
        s.name = periods_->item(r, NameColumn)->text().toStdString();
        s.start = minutesOf(periods_->item(r, StartColumn)->data(Qt::EditRole).toTime());
        s.end = minutesOf(periods_->item(r, EndColumn)->data(Qt::EditRole).toTime());
        s.pause = periods_->item(r, BreakColumn)->checkState() == Qt::Checked;
        s.canteen = periods_->item(r, CanteenColumn)->checkState() == Qt::Checked;
        out.push_back(std::move(s));
    }
    return out;
}

// Collects what the fields show now, unchecked. Parts of the school file that the dialog only
// mentions, such as special days, are not in here; they come from `original_` when check() writes
// the text.
SchoolEdits SetupDialog::edits() const
{
    SchoolEdits e;
    e.state = state_->currentData().toString().toStdString();
    e.periods = periods();
    // The item data is the end in minutes, and -1 stands for no early end. Those are left out, so
    // a name set to "kein früher Schluss" gets no entry.
    for (const auto& [entry, picker] : eveEndPickers_)
        if (const int end = picker->currentData().toInt(); end >= 0)
            e.eveEnds.push_back({entry, end});
    for (int r = 0; r < freeDays_->rowCount(); ++r)
        e.freeDays.push_back({freeDays_->item(r, DayNameColumn)->text().toStdString(),
                              freeDays_->item(r, DayStartColumn)
                                  ->data(Qt::EditRole)
                                  .toDate()
                                  .toString(Qt::ISODate)
                                  .toStdString(),
                              freeDays_->item(r, DayEndColumn)
                                  ->data(Qt::EditRole)
                                  .toDate()
                                  .toString(Qt::ISODate)
                                  .toStdString()});
    e.webUrl = webUrl_->text().toStdString();
    e.mail = mail_->text().toStdString();
    return e;
}

void SetupDialog::addPeriod()
{
    // The new row goes below the current one, or to the end if no row is current.
    const int row = periods_->currentRow() >= 0 ? periods_->currentRow() + 1 : periods_->rowCount();
    // Read before insertRow(), because the new row has no items yet and periods() would fail on
    // it.
    const std::vector<Slot> now = periods();
    // A new row starts where the one before it ends.
    const int start = row > 0 ? now[std::size_t(row - 1)].end : 8 * 60;
    // The number is one more than the lessons above, breaks not counted: after lesson, break,
    // lesson it is "3. Stunde". Rows further down keep their names.
    const std::string name = std::to_string(std::count_if(now.begin(), now.begin() + row,
                                                          [](const Slot& s) { return !s.pause; }) +
                                            1) +
                             ". Stunde";
    periods_->insertRow(row);
    // The end is held within the day: a start at 23:30 is 1410, plus 45 gives 1455, which is cut
    // to 1439, that is 23:59.
    setPeriodRow(row, {name, start, std::min(start + lessonMinutes, 23 * 60 + 59), false, false});
    periods_->setCurrentCell(row, NameColumn);
    // Called by hand because setPeriodRow() holds the change handler off.
    rebuildEveEnds();
    check();
}

void SetupDialog::removePeriod()
{
    const int row = periods_->currentRow();
    if (row < 0) return;
    periods_->removeRow(row);
    // Removing a row fires no itemChanged, so the pickers and the check have to be brought up to
    // date here.
    rebuildEveEnds();
    check();
}

// Swaps the contents of the current row and its neighbour; `by` is -1 for up and 1 for down. The
// times move along with the names and nothing is recalculated.
void SetupDialog::movePeriod(int by)
{
    const int row = periods_->currentRow();
    const int to = row + by;
    // Does nothing without a current row or at the table's edge: from row 0 with -1 the target is
    // -1.
    if (row < 0 || to < 0 || to >= periods_->rowCount()) return;
    // Both rows are read into a copy first, since the first write would destroy the values that
    // the second one needs.
    const std::vector<Slot> now = periods();
    setPeriodRow(row, now[std::size_t(to)]);
    setPeriodRow(to, now[std::size_t(row)]);
    // The current cell goes along, so that pressing the button again moves the same row on.
    periods_->setCurrentCell(to, periods_->currentColumn());
    rebuildEveEnds();
    check();
}

void SetupDialog::addFreeDay()
{
    // A free day is added at the end, wherever the current row is, and starts as a single day:
    // first and last are both today.
    const int row = freeDays_->rowCount();
    freeDays_->insertRow(row);
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    setFreeDayRow(row, {"Freier Tag", today, today});
    freeDays_->setCurrentCell(row, DayNameColumn);
    check();
}

void SetupDialog::removeFreeDay()
{
    if (freeDays_->currentRow() < 0) return;
    // The early ends do not depend on the free days, so only the check follows.
    freeDays_->removeRow(freeDays_->currentRow());
    check();
}

// The shipped holidays follow the state; a school's own calendar does not.
void SetupDialog::stateChanged()
{
    // The combo box also fires while the constructor sets the state, before the tables are filled;
    // the constructor calls this itself once they are.
    if (building_) return;
    const std::string state = state_->currentData().toString().toStdString();
    if (calendarShipped_) {
        calendarFile_ = shippedCalendarFile(options_.dataDir, state);
        const CalendarDecode read = loadCalendarFile(calendarFile_);
        // A shipped calendar that cannot be read leaves no holidays at all, rather than those of
        // the state chosen before.
        holidays_ = read.ok() ? read.holidays : std::vector<Holiday>{};
        calendarNote_->setText(QStringLiteral("Es gelten die mitgelieferten Ferien für %1.")
                                   .arg(QString::fromStdString(stateName(state))));
    } else {
        calendarNote_->setText(
            QStringLiteral("Es gilt der Ferienkalender %1; das Bundesland bestimmt die Feiertage.")
                .arg(inQuotes(path(calendarFile_))));
    }
    // The pickers come second because they take names from `holidays_`, and the check comes last
    // because it reads the pickers.
    rebuildEveEnds();
    check();
}

// One picker per holiday name: those with an early end first, in the
// file's order (so that an untouched file keeps it), then the calendar's.
void SetupDialog::rebuildEveEnds()
{
    // The choices must be read before the pickers are deleted below. Once there are pickers they
    // are the source, so a choice survives each rebuild.
    std::vector<EveEnd> current = eveEndPickers_.empty() ? shownEveEnds_ : edits().eveEnds;
    std::vector<std::string> names;
    for (const EveEnd& e : originalEveEnds_) names.push_back(e.entry);
    // A choice stays listed even if the calendar of a newly chosen state does not have its name,
    // so changing the state drops no early end unseen.
    for (const EveEnd& e : current)
        if (std::find(names.begin(), names.end(), e.entry) == names.end()) names.push_back(e.entry);
    for (const Holiday& h : holidays_)
        if (std::find(names.begin(), names.end(), h.name) == names.end()) names.push_back(h.name);

    while (eveEndForm_->rowCount() > 0) eveEndForm_->removeRow(0);
    // removeRow() has deleted the combo boxes, so these pointers are dangling. They must go before
    // anything calls edits(), which follows each of them.
    eveEndPickers_.clear();
    const std::vector<Slot> plan = periods();
    for (const std::string& name : names) {
        auto* picker = new QComboBox(eveEndsError_->parentWidget());
        picker->setObjectName(QStringLiteral("eveEnd:") + QString::fromStdString(name));
        picker->setAccessibleName(QStringLiteral("Früher Schluss vor ") +
                                  QString::fromStdString(name));
        // The first entry carries -1, which edits() leaves out. It is what a name without an early
        // end shows.
        picker->addItem(QStringLiteral("kein früher Schluss"), -1);
        // Breaks are not offered, as an early end is the end of a lesson.
        for (const Slot& s : plan)
            if (!s.pause)
                picker->addItem(QStringLiteral("nach %1 (%2 Uhr)")
                                    .arg(inQuotes(QString::fromStdString(s.name)),
                                         QString::fromStdString(SchoolClock::hoursMinutes(s.end))),
                                s.end);
        const auto it = std::find_if(current.begin(), current.end(),
                                     [&](const EveEnd& e) { return e.entry == name; });
        if (it != current.end()) {
            int index = picker->findData(it->end);
            // The chosen end may no longer be a lesson's end. If 11:15 (675) was chosen and the
            // lesson now ends at 11:20 (680), 675 is not found and gets an entry of its own. The
            // choice stays visible and check() judges it, instead of the picker falling back to
            // none.
            if (index < 0) {
                picker->addItem(QString::fromStdString(SchoolClock::hoursMinutes(it->end)) +
                                    QStringLiteral(" Uhr"),
                                it->end);
                index = picker->count() - 1;
            }
            picker->setCurrentIndex(index);
        }
        // Connected after the choice is set, so that filling a picker does not start a check while
        // the later ones are still missing. Callers check once the rebuild is done.
        connect(picker, &QComboBox::currentIndexChanged, this, &SetupDialog::check);
        eveEndForm_->addRow(QString::fromStdString(name) + QLatin1Char(':'), picker);
        eveEndPickers_.emplace_back(name, picker);
    }
}

// Turns the fields into the text of a school file, decodes that text again as a test and shows the
// outcome. It leaves its results in `text_`, `error_` and `warnings_`, which save() uses.
void SetupDialog::check()
{
    if (building_) return;
    // The edits are written onto the original bytes each time, so repeated checks do not build on
    // one another. save() writes this very text, so what reaches the disk is what was decoded
    // here.
    text_ = writeSchoolFile(original_, edits());
    const SchoolDecode d = decodeSchool(text_);
    error_ = QString::fromStdString(d.error);
    warnings_.clear();
    // The day rules need a decoded plan, so they run only then. The first problem alone is shown;
    // its ": Schluss um " leads partOf() to the early ends' label.
    if (d.ok()) {
        // A copy, because the decoded result is const and the plan may be adapted to the shipped
        // calendar before the rules look at it.
        SchoolPlan plan = d.plan;
        if (calendarShipped_) followShippedCoverage(plan, holidays_);
        // The start refuses an early end that is no lesson's end on its day,
        // which only the day rules over the calendar see.
        if (const std::vector<std::string> problems =
                SchoolClock(holidays_, plan).endTimeProblems();
            !problems.empty())
            error_ = QStringLiteral("Schuldatei: ") + QString::fromStdString(problems.front());
    }
    // Warnings are worked out only for a plan without errors, the day rules included. They do not
    // keep the user from saving.
    if (error_.isEmpty() && d.ok()) {
        SchoolPlan plan = d.plan;
        if (calendarShipped_) followShippedCoverage(plan, holidays_);
        if (const auto w = unsetCoverageWarning(plan, calendarShipped_))
            warnings_ << QString::fromStdString(*w);
        for (const std::string& w : schoolWarnings(plan, holidays_, calendarShipped_))
            warnings_ << QString::fromStdString(w);
    }
    showError(error_);
    warningLines_->setText(warnings_.join(QLatin1Char('\n')));
    warningLines_->setVisible(!warnings_.isEmpty());
    // An error turns the button off, so the user has to mend the entry before saving.
    save_->setEnabled(error_.isEmpty());
}

void SetupDialog::showError(const QString& message)
{
    // An empty message matches no label, so this call then only clears them.
    const Part part = message.isEmpty() ? Part::Other : partOf(message);
    const std::pair<QLabel*, Part> labels[] = {
        {stateError_, Part::State},     {periodsError_, Part::Periods},
        {eveEndsError_, Part::EveEnds}, {freeDaysError_, Part::FreeDays},
        {linksError_, Part::Links},     {saveError_, Part::Other},
    };
    // Goes through all six labels each time, so an old message does not stay beside a new one.
    // This also removes a failed save's message at the next check.
    for (const auto& [label, p] : labels) {
        const bool here = !message.isEmpty() && p == part;
        label->setText(here ? message : QString());
        label->setVisible(here);
    }
}

// Writes the checked text to the user's file and returns true once it is in place. On false the
// dialog stays open and a label tells why.
bool SetupDialog::save()
{
    // Run again so that `text_` and `error_` match the fields at this moment, also when save() is
    // not reached through the button.
    check();
    if (!error_.isEmpty()) return false;
    const std::filesystem::path& file = options_.userFile;
    // Never a system folder instead: without the user's own, nothing is saved.
    if (file.empty()) {
        saveError_->setText(
            QStringLiteral("Die Schuldatei kann nicht gespeichert werden: Es ist "
                           "kein persönlicher Ordner bekannt (HOME)."));
        saveError_->setVisible(true);
        return false;
    }
    // Shows the reason and returns false, so that a failing step can end with `return fail(...)`.
    const auto fail = [&](int err) {
        const QString message =
            QStringLiteral(
                "Die Schuldatei %1 konnte nicht gespeichert werden: %2. Die bisherige "
                "Datei bleibt, wie sie war.")
                .arg(inQuotes(path(file)), writeErrorText(err));
        saveError_->setText(message);
        saveError_->setVisible(true);
        return false;
    };
    std::error_code ec;
    // The first save may have to make the folder. For a folder that exists the function returns
    // false without an error, so the error code is tested and not the result.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return fail(ec.value());
    // QSaveFile writes beside the file and renames it over the old one only
    // once all of it is on disk; errno is read before Qt makes other calls.
    QSaveFile out(path(file));
    // Cleared first, so that a value left over from an earlier call is not taken for the cause.
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        const int err = errno;
        // If opening set no errno, access() looks for the cause: a folder that cannot be written
        // sets errno anew, such as EACCES, and otherwise the general EIO is told.
        return fail(err ? err : (::access(file.parent_path().c_str(), W_OK) == 0 ? EIO : errno));
    }
    const QByteArray bytes = QByteArray::fromStdString(text_);
    // A short write counts as failed too. The cause is read before cancelWriting(), which may
    // change errno and which drops the new text, so the old file stays.
    if (out.write(bytes) != bytes.size()) {
        const int err = errno;
        out.cancelWriting();
        return fail(err ? err : EIO);
    }
    errno = 0;
    // Only here does the new text take the old file's place, so a failure up to this point leaves
    // the old file as it was.
    if (!out.commit()) return fail(errno ? errno : EIO);
    saveError_->setVisible(false);
    // Sent after the commit, so a receiver that reads the file again finds the new version.
    Q_EMIT configurationWritten();
    return true;
}

// Deletes the user's own file after asking. Edits in the fields are not saved first; the button's
// handler closes the dialog when this returns true.
bool SetupDialog::resetToDefault()
{
    const std::filesystem::path& file = options_.userFile;
    if (!options_.confirm(this, QStringLiteral("Die eigene Schuldatei %1 löschen? Danach gilt "
                                               "die Datei der IT-Betreuung oder der "
                                               "mitgelieferte Plan.")
                                    .arg(inQuotes(path(file)))))
        return false;
    std::error_code ec;
    // remove() also returns false when the file is already gone, but then without an error code.
    // That counts as done, since the default applies either way.
    if (!std::filesystem::remove(file, ec) && ec) {
        saveError_->setText(QStringLiteral("Die Schuldatei %1 konnte nicht gelöscht werden: %2.")
                                .arg(inQuotes(path(file)), writeErrorText(ec.value())));
        saveError_->setVisible(true);
        return false;
    }
    Q_EMIT configurationWritten();
    return true;
}
