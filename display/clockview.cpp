// SPDX-License-Identifier: GPL-3.0-or-later
#include "clockview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <klingelwerk/buildconfig.h>

#include "adminnotice.h"
#include "clockcard.h"
#include "clockmodel.h"
#include "countdownpanel.h"
#include "dayview.h"
#include "desktopprefs.h"
#include "lessonsignal.h"
#include "linklabel.h"
#include "noticeband.h"
#include "projectorview.h"
#include "scaledstyle.h"
#include "soundplayer.h"
#include "stripview.h"
#include "theme.h"

namespace {
constexpr int alignWindow = 10 * 60;  // seconds: how far a press may be from a boundary
constexpr int bellLineMilliseconds = 5000;

// The picker's names of ClockSettings::appearances, in their order.
constexpr std::array<const char*, ClockSettings::appearances.size()> appearanceNames{
    "Automatisch", "Hell", "Dunkel"};

// Lengths of the layout at factor 1, in points.
constexpr int outerMargin = 16;
constexpr int rootSpacing = 16;
constexpr int panelSpacing = 18;   // the column of card and countdown to the day view
constexpr int columnSpacing = 10;  // card to countdown
constexpr int footerSpacing = 4;
constexpr int pickerWidth = 210;
constexpr int dayViewWidth = 355;
constexpr QSize logoBox{230, 64};
constexpr int pinIconSide = 16;
// The compact window's height is fixed and nearly full: while the notice band
// shows there, margins and gaps give it their room. Two lines fit; the full
// layout has room for more below the countdown.
constexpr int compactNoticeMargin = 8;
constexpr int compactNoticeRootSpacing = 8;
constexpr int compactNoticeColumnSpacing = 6;
constexpr int compactNoticeLines = 2;
constexpr int fullNoticeLines = 6;

// The instant of `minute` past Berlin's midnight on the Berlin day of `date`.
Instant atMinuteOfDay(Instant date, int minute)
{
    using namespace std::chrono;
    const auto cal = SchoolClock::berlinCalendar();
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(UDate(duration_cast<milliseconds>(date.time_since_epoch()).count()), status);
    cal->set(UCAL_HOUR_OF_DAY, minute / 60);
    cal->set(UCAL_MINUTE, minute % 60);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    const UDate at = cal->getTime(status);
    if (U_FAILURE(status)) return date;
    return Instant(duration_cast<Instant::duration>(milliseconds(std::llround(at))));
}

// The pushpin, upright in a 16 × 16 box: cap, body widening to the collar,
// needle. Outlined for "pin", filled for "pin.fill".
QIcon pinIcon(bool filled, const QColor& color, qreal factor)
{
    QPainterPath head;
    head.addRoundedRect(QRectF(4.5, 1.0, 7.0, 2.5), 1.0, 1.0);
    QPainterPath body;
    body.moveTo(6.0, 3.5);
    body.lineTo(10.0, 3.5);
    body.lineTo(10.5, 7.5);
    body.lineTo(12.5, 10.0);
    body.lineTo(3.5, 10.0);
    body.lineTo(5.5, 7.5);
    body.closeSubpath();
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        const qreal scale = ratio * factor;
        QPixmap pixmap(QSize(pinIconSide, pinIconSide) * scale);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.scale(factor, factor);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(filled ? QBrush(color) : Qt::NoBrush);
        p.drawPath(head);
        p.drawPath(body);
        p.drawLine(QPointF(8.0, 10.0), QPointF(8.0, 15.0));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// `font` (of factor 1) at `factor`; pixel sizes stay whole pixels.
QFont scaledFont(QFont font, qreal factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

int scaled(int points, qreal factor)
{
    return int(std::lround(points * factor));
}

QLabel* secondaryLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}
}  // namespace

ClockView::ClockView(ClockModel* model, QWidget* parent) : ClockView(model, Options{}, parent) {}

ClockView::ClockView(ClockModel* model, Options options, QWidget* parent)
    : QWidget(parent),
      model_(model),
      settings_(options.settings ? std::move(options.settings)
                                 : std::make_shared<ClockSettings>(options.settingsFile)),
      desktop_(options.desktop ? options.desktop : new DesktopPreferences(this)),
      logoSource_(std::move(options.logo)),
      signalSound_(std::move(options.signalSound)),
      opener_(defaultUrlOpener()),
      mail_(options.mail)
{
    // An unreadable or damaged file reads as nothing stored, and so does a
    // store that is not a file at all.
    appearance_ = settings_->appearance();
    pinned_ = settings_->pinned();
    colonBlinks_ = settings_->colonBlinks();
    stripPinned_ = settings_->stripPinned();
    alignedOffset_ = settings_->bellOffset();
    schoolOffset_ = model_->school().plan().bellOffset;
    reduceMotion_ = desktop_->reduceMotion();
    dark_ = effectiveDark();
    lessonSignal_ = new LessonSignal(
        settings_.get(),
        [this] {
            if (!sound_) sound_ = std::make_unique<SoundPlayer>(signalSound_.toStdString());
            sound_->play();
        },
        this);
    connect(lessonSignal_, &LessonSignal::enabledChanged, this, [this] { scheduleRender(); });

    setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
    auto* root = new QVBoxLayout(this);
    root_ = root;
    // The window bridge alone sizes the window; the layout must not push a
    // minimum size onto it.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(outerMargin, outerMargin, outerMargin, outerMargin);
    root->setSpacing(rootSpacing);
    buildHeader(root);
    buildLogoRow(root);

    tagline_ = new QLabel(QStringLiteral("Alles zu seiner Zeit."), this);
    tagline_->setObjectName(QStringLiteral("tagline"));
    tagline_->setFont(theme::uiFont(28, QFont::Bold));
    tagline_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    root->addWidget(tagline_);

    auto* panels = new QHBoxLayout;
    panels_ = panels;
    panels->setSpacing(panelSpacing);
    auto* column = new QVBoxLayout;
    column_ = column;
    column->setSpacing(columnSpacing);
    const SchoolPlan& plan = model_->school().plan();
    card_ = new ClockCard(this, plan);
    countdown_ = new CountdownPanel(this);
    column->addWidget(card_);
    column->addWidget(countdown_);
    notice_ = new NoticeBand(this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setVisible(false);
    column->addWidget(notice_);
    panels->addLayout(column, 1);
    panels->setAlignment(column, Qt::AlignTop);
    dayView_ = new DayView(this, model_->school());
    dayView_->setObjectName(QStringLiteral("dayView"));
    dayView_->setFixedWidth(dayViewWidth);
    panels->addWidget(dayView_, 0, Qt::AlignTop | Qt::AlignHCenter);
    root->addLayout(panels);

    // Rests the footer on the bottom edge in the full layout; in the compact
    // one it keeps the content at the top.
    root->addStretch(1);
    buildFooter(root, plan);
    // Outside the layout: in the strip it covers the whole view, and the
    // layout's hidden rest stays as it was for the way back.
    strip_ = new StripView(this);
    strip_->setObjectName(QStringLiteral("strip"));
    strip_->setVisible(false);

    // Fonts and control sizes of factor 1, for scaling.
    for (QWidget* widget : scaledWidgets()) baseFonts_.append(widget->font());
    for (QWidget* control : headerControls()) baseHints_.append(control->sizeHint());
    headerSpacing_ = header_->spacing();
    pickerSpacing_ = pickerRow_->spacing();
    style_ = new ScaledStyle(this);
    for (QWidget* control : headerControls()) control->setStyle(style_);

    showScheme();
    showLayout();
    bellLineTimer_ = new QTimer(this);
    bellLineTimer_->setObjectName(QStringLiteral("bellLineTimer"));
    bellLineTimer_->setSingleShot(true);
    bellLineTimer_->setInterval(bellLineMilliseconds);
    connect(bellLineTimer_, &QTimer::timeout, this, [this] {
        bellLine_.clear();
        showNotice();
    });
    renderTimer_ = new QTimer(this);
    renderTimer_->setSingleShot(true);
    renderTimer_->setInterval(0);
    connect(renderTimer_, &QTimer::timeout, this, &ClockView::render);
    // Every change of the model's values ends with updated().
    connect(model_, &ClockModel::updated, this, &ClockView::renderTick);
    connect(model_, &ClockModel::schoolChanged, this, &ClockView::showSchool);
    connect(desktop_, &DesktopPreferences::changed, this, &ClockView::scheduleRender);
    scheduleRender();
}

ClockView::~ClockView() = default;

void ClockView::buildHeader(QBoxLayout* root)
{
    auto* header = new QHBoxLayout;
    header_ = header;
    pinToggle_ = new QCheckBox(QStringLiteral("Anheften"), this);
    pinToggle_->setObjectName(QStringLiteral("pinToggle"));
    pinToggle_->setToolTip(QStringLiteral("Immer im Vordergrund"));
    // Wayland lets no window put itself above the others; the stored choice
    // stays for the next X11 session.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        pinToggle_->setEnabled(false);
        pinToggle_->setToolTip(
            QStringLiteral("Anheften geht unter Wayland nicht: Das Fenster kann sich dort nicht "
                           "selbst über andere legen. In einer X11-Sitzung geht es."));
    }
    pinToggle_->setIconSize(QSize(pinIconSide, pinIconSide));
    pinToggle_->setChecked(pinned_);
    connect(pinToggle_, &QCheckBox::toggled, this, &ClockView::setPinned);
    header->addWidget(pinToggle_);

    layoutButton_ = new QPushButton(QStringLiteral("Schultag"), this);
    layoutButton_->setObjectName(QStringLiteral("layoutButton"));
    connect(layoutButton_, &QPushButton::clicked, this, [this] { setFull(!full()); });
    header->addWidget(layoutButton_);

    // The picker and its title together are 210 wide, and stay so when the
    // row is short of space.
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("picker"));
    picker->setFixedWidth(pickerWidth);
    picker_ = picker;
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow_ = pickerRow;
    pickerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Ansicht"), picker);
    pickerTitle_ = title;
    appearancePicker_ = new QComboBox(picker);
    appearancePicker_->setObjectName(QStringLiteral("appearancePicker"));
    appearancePicker_->setAccessibleName(QStringLiteral("Ansicht"));
    title->setBuddy(appearancePicker_);
    for (std::size_t i = 0; i < appearanceNames.size(); ++i)
        appearancePicker_->addItem(QString::fromUtf8(appearanceNames[i]),
                                   QString::fromLatin1(ClockSettings::appearances[i]));
    appearancePicker_->setCurrentIndex(appearancePicker_->findData(appearance_));
    connect(appearancePicker_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setAppearance(appearancePicker_->itemData(index).toString()); });
    pickerRow->addWidget(title);
    pickerRow->addWidget(appearancePicker_, 1);
    header->addWidget(picker);
    header->addStretch(1);
    root->addLayout(header);
}

void ClockView::buildLogoRow(QBoxLayout* root)
{
    logoRow_ = new QWidget(this);
    logoRow_->setObjectName(QStringLiteral("logoRow"));
    auto* row = new QHBoxLayout(logoRow_);
    row->setContentsMargins(0, 0, 0, 0);
    logo_ = new QLabel(logoRow_);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setFixedSize(logoBox);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setFont(theme::uiFont(28, QFont::Bold));  // for the name, when the image is missing
    row->addWidget(logo_);
    row->addStretch(1);
    dateLine_ = new QLabel(logoRow_);
    dateLine_->setObjectName(QStringLiteral("dateLine"));
    dateLine_->setForegroundRole(QPalette::PlaceholderText);
    dateLine_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(dateLine_);
    root->addWidget(logoRow_);
}

// The credit with the school's address (the one the options set, if any)
// and the school file's own footer line, as showSchool shows them again.
void ClockView::buildFooter(QBoxLayout* root, const SchoolPlan& plan)
{
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("footer"));
    auto* lines = new QVBoxLayout(footer_);
    footerLines_ = lines;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(footerSpacing);
    const QFont caption = theme::captionFont();
    credit_ = new LinkLabel(footer_);
    credit_->setObjectName(QStringLiteral("credit"));
    credit_->setFont(caption);
    credit_->setForegroundRole(QPalette::PlaceholderText);
    showCredit(mail_.value_or(QString::fromStdString(plan.mail)));
    lines->addWidget(credit_);
    const QString lineage = QString::fromStdString(plan.footer);
    lineage_ = secondaryLabel(lineage, caption, footer_);
    lineage_->setObjectName(QStringLiteral("lineage"));
    // An empty footer in the school file leaves the credit line alone.
    lineage_->setVisible(!lineage.isEmpty());
    lines->addWidget(lineage_);
    root->addWidget(footer_);
}

// The school's address, where it set one, is the line's link and is read
// on it, as the admin page promises.
void ClockView::showCredit(const QString& mail)
{
    QString credit = QStringLiteral("Klingelwerk – entwickelt für die Schule");
    if (!mail.isEmpty()) credit += QStringLiteral(" · ") + mail;
    credit_->setText(credit);
    if (!mail.isEmpty()) {
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(mail);
        credit_->setTarget(url, &opener_);
    } else {
        credit_->clearTarget();
    }
}

// Everything the view took from the school file, taken again; the stored
// settings (an aligned bell, the layout, the scale) stay.
void ClockView::showSchool()
{
    const SchoolClock& school = model_->school();
    const SchoolPlan& plan = school.plan();
    schoolOffset_ = plan.bellOffset;
    card_->setPlan(plan);
    dayView_->setSchool(school);
    showCredit(mail_.value_or(QString::fromStdString(plan.mail)));
    const QString lineage = QString::fromStdString(plan.footer);
    lineage_->setText(lineage);
    lineage_->setVisible(!lineage.isEmpty());
    // The credit's underline belongs to its font at factor 1.
    const std::vector<QWidget*> widgets = scaledWidgets();
    for (std::size_t i = 0; i < widgets.size(); ++i)
        if (widgets[i] == credit_) {
            baseFonts_[qsizetype(i)].setUnderline(credit_->isLink());
            credit_->setFont(scaledFont(baseFonts_[qsizetype(i)], scale_));
        }
    coverageMinute_.reset();
    coverageDay_.clear();
    scheduleRender();
}

void ClockView::setConfigurationNotice(const QString& line, const QString& detail)
{
    configurationLine_ = line;
    configurationDetail_ = line.isEmpty() ? QString() : detail;
    showNotice();
}

// The configuration's line before the calendar's; an empty band is hidden,
// and the view is then laid out as without one.
void ClockView::showNotice()
{
    QStringList lines;
    for (const QString* line : {&configurationLine_, &coverageLine_, &bellLine_})
        if (!line->isEmpty()) lines << *line;
    const QString text = lines.join(QLatin1Char('\n'));
    notice_->setText(text);
    notice_->setDetail(configurationDetail_);
    strip_->setToolTip(text);
    // The strip has no room for it.
    const bool shown = !text.isEmpty() && !strip();
    if (shown != !notice_->isHidden()) {
        notice_->setVisible(shown);
        applySpacing();
    }
}

QString ClockView::bellOffsetText(int seconds)
{
    if (seconds > 0) return QStringLiteral("Klingel geht %1 s vor").arg(seconds);
    if (seconds < 0) return QStringLiteral("Klingel geht %1 s nach").arg(-seconds);
    return QStringLiteral("Klingel stimmt mit der amtlichen Zeit überein");
}

// The boundary is looked for on the official time: the press is the bell's
// moment, and the old offset must not decide which boundary it meant.
QString ClockView::alignBell()
{
    using namespace std::chrono;
    const Instant now = model_->now();
    const SchoolClock& school = model_->school();
    const DayPlan day = school.dayPlan(now);
    std::optional<milliseconds> nearest;
    if (!day.off) {
        for (const Slot& slot : day.periods)
            for (const int minute : {slot.start, slot.end}) {
                const Instant boundary = atMinuteOfDay(now, minute);
                const auto gap = duration_cast<milliseconds>(boundary - now);
                if (abs(gap) > seconds(alignWindow)) continue;
                if (!nearest || abs(gap) < abs(*nearest)) nearest = gap;
            }
    }
    if (!nearest) {
        if (day.off)
            return QStringLiteral("Heute ist kein Schultag (%1); der Abgleich bleibt, wie er ist.")
                .arg(QString::fromStdString(*day.off));
        return QStringLiteral(
            "Keine Stunde beginnt oder endet in den nächsten oder letzten "
            "10 Minuten; der Abgleich bleibt, wie er ist.");
    }
    const int offset = int(std::lround(duration<double>(*nearest).count()));
    alignedOffset_ = offset;
    settings_->setBellOffset(offset);
    showBellOffset();
    scheduleRender();
    return {};
}

void ClockView::resetBellAlignment()
{
    alignedOffset_.reset();
    settings_->clearBellOffset();
    showBellOffset();
    scheduleRender();
}

void ClockView::showBellOffset()
{
    bellLine_ = bellOffsetText(bellOffset());
    showNotice();
    bellLineTimer_->start();
}

void ClockView::setUrlOpener(UrlOpener opener)
{
    opener_ = std::move(opener);
    card_->setUrlOpener(opener_);
    dayView_->setUrlOpener(opener_);
}

QSize ClockView::contentSize(ViewLayout layout)
{
    if (layout == ViewLayout::Full) return {1080, 880};
    if (layout == ViewLayout::Strip) return StripView::contentSize();
    return {680, 362};
}

QSize ClockView::contentSize(bool full)
{
    return contentSize(full ? ViewLayout::Full : ViewLayout::Compact);
}

void ClockView::setProjector(ProjectorView* projector)
{
    projector_ = projector;
    scheduleRender();
}

void ClockView::setProjecting(bool on)
{
    if (on == projecting_) return;
    projecting_ = on;
    scheduleRender();
}

void ClockView::setScale(qreal factor)
{
    factor = std::clamp(factor, 0.5, 8.0);
    if (qFuzzyCompare(factor, scale_)) return;
    scale_ = factor;
    applyScale();
    updateGeometry();
    update();
    scheduleRender();
}

// Everything with a length: the layout's margins and gaps, fixed widths,
// fonts, the header's controls (through the scaled style), the panels, the
// logo and the pin icon.
std::vector<QWidget*> ClockView::scaledWidgets() const
{
    return {pinToggle_, layoutButton_, appearancePicker_, pickerTitle_, logo_,
            dateLine_,  tagline_,      credit_,           lineage_};
}

std::array<QWidget*, 3> ClockView::headerControls() const
{
    return {pinToggle_, layoutButton_, appearancePicker_};
}

void ClockView::applyScale()
{
    const qreal f = scale_;
    applySpacing();
    header_->setSpacing(scaled(headerSpacing_, f));
    pickerRow_->setSpacing(scaled(pickerSpacing_, f));
    panels_->setSpacing(scaled(panelSpacing, f));
    footerLines_->setSpacing(scaled(footerSpacing, f));

    const std::vector<QWidget*> widgets = scaledWidgets();
    for (std::size_t i = 0; i < widgets.size(); ++i)
        widgets[i]->setFont(scaledFont(baseFonts_[qsizetype(i)], f));
    // The style's fixed minimum sizes (a button's least width) do not grow
    // with its lengths: each control is at least its size at 1 times the factor.
    style_->setFactor(f);
    const std::array<QWidget*, 3> controls = headerControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i]->setStyle(style_);
        controls[i]->setMinimumSize(f == 1 ? QSize(0, 0) : baseHints_[qsizetype(i)] * f);
    }
    pinToggle_->setIconSize(QSize(pinIconSide, pinIconSide) * f);
    credit_->setFocusFrameWidth(style_->frameWidth());
    picker_->setFixedWidth(scaled(pickerWidth, f));
    logo_->setFixedSize(logoBox * f);
    dayView_->setFixedWidth(scaled(dayViewWidth, f));

    card_->setScale(f);
    countdown_->setScale(f);
    notice_->setScale(f);
    dayView_->setScale(f);
    strip_->setScale(f);
    showPinIcon();
    showLogo();
}

// The outer margins and the gaps around the panels, which the notice band
// narrows in the compact layout while it shows.
void ClockView::applySpacing()
{
    const qreal f = scale_;
    const bool narrow = layout_ == ViewLayout::Compact && !notice_->isHidden();
    const int side = scaled(outerMargin, f);
    const int edge = scaled(narrow ? compactNoticeMargin : outerMargin, f);
    root_->setContentsMargins(side, edge, side, edge);
    root_->setSpacing(scaled(narrow ? compactNoticeRootSpacing : rootSpacing, f));
    column_->setSpacing(scaled(narrow ? compactNoticeColumnSpacing : columnSpacing, f));
    notice_->setMaxLines(full() ? fullNoticeLines : compactNoticeLines);
}

QSize ClockView::sizeHint() const
{
    return contentSize(layout_) * scale_;
}

QSize ClockView::minimumSizeHint() const
{
    return layout()->minimumSize().boundedTo(sizeHint());
}

void ClockView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), theme::pageBackground(dark_));
}

void ClockView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    strip_->setGeometry(rect());
}

void ClockView::setPinned(bool on)
{
    bool& pin = strip() ? stripPinned_ : pinned_;
    if (on == pin) return;
    pin = on;
    if (strip())
        settings_->setStripPinned(on);
    else
        settings_->setPinned(on);
    if (!strip()) pinToggle_->setChecked(on);
    showPinIcon();
    scheduleRender();
}

void ClockView::setFull(bool on)
{
    setViewLayout(on ? ViewLayout::Full : ViewLayout::Compact);
}

void ClockView::setViewLayout(ViewLayout layout)
{
    layout_ = layout;
    updateGeometry();
    scheduleRender();
}

void ClockView::setColonBlinks(bool on)
{
    if (on == colonBlinks_) return;
    colonBlinks_ = on;
    settings_->setColonBlinks(on);
    scheduleRender();
}

void ClockView::setAppearance(const QString& tag)
{
    if (tag == appearance_) return;
    appearance_ = tag;
    // A file that cannot be written loses only the stored copy: the field
    // keeps the choice for this run.
    settings_->setAppearance(tag);
    scheduleRender();
}

bool ClockView::effectiveDark() const
{
    return theme::effectiveDark(appearance_, [this] { return desktop_->prefersDark(); });
}

// Changes that come in a burst (a setting and the scheme it implies) render
// once, on the next turn. A timer rather than a queued call, so that a tick
// in between can take it back.
void ClockView::scheduleRender()
{
    if (!renderTimer_->isActive()) renderTimer_->start();
}

// Twice a second the whole cost of the program is the turns of the event loop
// between the tick and the pixels on the screen. So the tick renders at once,
// and each part it changed is painted now, instead of through an update
// request that would wake the event loop for a further turn.
void ClockView::renderTick()
{
    std::vector<RepaintLog*> logs{&card_->repaints(), &countdown_->repaints(),
                                  &dayView_->repaints(), &strip_->repaints()};
    if (projector_) logs.push_back(&projector_->repaints());
    for (RepaintLog* log : logs) log->holding = true;
    render();
    for (RepaintLog* log : logs) {
        log->holding = false;
        for (const auto& [part, rect] : std::exchange(log->held, {})) part->repaint(rect);
    }
    // A rarer change (a part moved, shown or hidden) went the usual way; it
    // is painted now as well.
    if (isVisible() || (projecting() && projector_->isVisible()))
        QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void ClockView::render()
{
    renderTimer_->stop();
    reduceMotion_ = desktop_->reduceMotion();
    if (const bool dark = effectiveDark(); dark != dark_) {
        dark_ = dark;
        showScheme();
    }
    showLayout();
    const Instant now = model_->now();
    // The school day runs by the bell; the clock's digits by the official
    // time. Whole seconds keep the countdown turning on the ticks.
    ClockState state = model_->school().evaluate(now + std::chrono::seconds(bellOffset()));
    if (bellOffset() != 0) state.time = model_->school().evaluate(now).time;
    const RenderFrame frame{now, model_->source(), std::move(state), dark_,
                            reduceMotion_ || !colonBlinks_};
    lessonSignal_->observe(frame);
    if (projecting()) {
        projector_->render(frame);
    } else {
        if (full()) showDate(now);
        showCoverage(now);
        // The strip alone is shown there: the panels wait for the way back,
        // when they meet the frame of that moment.
        if (!strip()) card_->render(frame);
        countdown_->setLastMinutesMark(lessonSignal_->enabled());
        if (!strip()) countdown_->render(frame);
        if (full()) dayView_->render(frame);
        if (strip()) strip_->render(frame);
    }
    Q_EMIT rendered(frame);
    Q_EMIT windowSettings(full(), pinned(), appearance_, strip());
}

void ClockView::showScheme()
{
    setPalette(theme::palette(dark_));
    theme::applyToPopups(dark_);
    notice_->setDark(dark_);
    update();
    showPinIcon();
    showLogo();
}

void ClockView::showLayout()
{
    if (shownLayout_ == layout_) return;
    shownLayout_ = layout_;
    const bool full = this->full();
    const bool strip = this->strip();
    layoutButton_->setText(full ? QStringLiteral("Kompakt") : QStringLiteral("Schultag"));
    for (QWidget* part :
         std::initializer_list<QWidget*>{pinToggle_, layoutButton_, picker_, card_, countdown_})
        part->setVisible(!strip);
    logoRow_->setVisible(full);
    tagline_->setVisible(full);
    dayView_->setVisible(full);
    footer_->setVisible(full);
    strip_->setVisible(strip);
    if (strip) strip_->raise();
    showNotice();
    // The compact window's height is fixed: a long name in "Danach: …" is cut
    // to one line there rather than push the panel out of the window.
    countdown_->setNextLines(full ? 2 : 1);
    applySpacing();
    if (full && logoPending_) showLogo();
}

void ClockView::showPinIcon()
{
    pinToggle_->setIcon(pinIcon(pinned_, theme::text(dark_), scale_));
}

// Asked for at the size it shows, so that a vector logo is sharp at any factor.
void ClockView::showLogo()
{
    // Only the full layout shows it: a compact window never reads or draws it.
    logoPending_ = !full();
    if (logoPending_) return;
    const qreal ratio = devicePixelRatioF() * scale_;
    QPixmap image = logoSource_ ? logoSource_(dark_, logoBox * ratio) : QPixmap();
    if (image.isNull()) {
        logo_->setText(QStringLiteral("Klingelwerk"));
        return;
    }
    image.setDevicePixelRatio(devicePixelRatioF());
    logo_->setPixmap(image);
}

void ClockView::showDate(Instant now)
{
    const auto minute = std::chrono::floor<std::chrono::minutes>(now);
    if (minute == dateMinute_) return;
    dateMinute_ = minute;
    const QString text = QString::fromStdString(model_->school().format(now, "EEEE, d. MMMM yyyy"));
    if (text != dateLine_->text()) dateLine_->setText(text);
}

// The day can only change at the turn of a minute (as for the date line), and
// the rule is judged only when it did.
void ClockView::showCoverage(Instant now)
{
    const auto minute = std::chrono::floor<std::chrono::minutes>(now);
    if (minute == coverageMinute_) return;
    coverageMinute_ = minute;
    std::string day = model_->school().dayKey(now);
    if (day == coverageDay_) return;
    coverageDay_ = std::move(day);
    const QString line = QString::fromStdString(
        adminnotice::coverageEnding(coverageDay_, model_->school().plan().coverageEnd));
    if (line == coverageLine_) return;
    coverageLine_ = line;
    showNotice();
}
