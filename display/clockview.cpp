// SPDX-License-Identifier: GPL-3.0-or-later
#include "clockview.h"

#include <array>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include <klingelwerk/buildconfig.h>

#include "calendarfile.h"
#include "clockcard.h"
#include "clockmodel.h"
#include "countdownpanel.h"
#include "dayview.h"
#include "desktopprefs.h"
#include "theme.h"

// A line of text that opens an address when clicked or, with the keyboard
// focus on it, when Return or Space is pressed.
class LinkLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setTarget(QUrl url, std::function<void(const QUrl&)>* opener)
    {
        url_ = std::move(url);
        opener_ = opener;
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(url_.path());
    }
    bool isLink() const { return opener_ != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (isLink() && event->button() == Qt::LeftButton)
            event->accept();  // so that the release comes here
        else
            QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (isLink() && event->button() == Qt::LeftButton &&
            rect().contains(event->position().toPoint()))
            (*opener_)(url_);
        QLabel::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if (isLink() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
            (*opener_)(url_);
        else
            QLabel::keyPressEvent(event);
    }

private:
    QUrl url_;
    std::function<void(const QUrl&)>* opener_ = nullptr;  // the view's, which outlives the label
};

namespace {
const QString appearanceKey = QStringLiteral("appearance");
const QString pinnedKey = QStringLiteral("pinned");

struct AppearanceOption {
    const char* text;
    const char* tag;
};
constexpr std::array<AppearanceOption, 3> appearanceOptions{{
    {"Automatisch", "auto"},
    {"Hell", "light"},
    {"Dunkel", "dark"},
}};

constexpr int pickerWidth = 210;
constexpr int dayViewWidth = 355;
constexpr QSize logoBox{230, 64};

// Anything but the three known tags (a hand-edited or damaged file) counts as
// nothing stored.
QString readAppearance(const QSettings& settings)
{
    const QVariant value = settings.value(appearanceKey);
    if (value.typeId() == QMetaType::QString) {
        const QString tag = value.toString();
        for (const auto& option : appearanceOptions)
            if (tag == QLatin1String(option.tag)) return tag;
    }
    return QStringLiteral("auto");
}

// QSettings keeps booleans as the words "true" and "false" in the file; other
// text must not count as true, as QVariant::toBool() would have it.
bool readPinned(const QSettings& settings)
{
    const QVariant value = settings.value(pinnedKey);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}

// The pushpin, upright in a 16 × 16 box: cap, body widening to the collar,
// needle. Outlined for "pin", filled for "pin.fill".
QIcon pinIcon(bool filled, const QColor& color)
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
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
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
      settings_(options.settingsFile.isEmpty()
                    ? std::make_unique<QSettings>(QStringLiteral("Klingelwerk"),
                                                  QStringLiteral("Klingelwerk"))
                    : std::make_unique<QSettings>(options.settingsFile, QSettings::IniFormat)),
      desktop_(options.desktop ? options.desktop : new DesktopPreferences(this)),
      dataDir_(options.dataDir.isEmpty() ? QString::fromStdString(dataDir().string())
                                         : options.dataDir),
      opener_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    // An unreadable or damaged file reads as nothing stored.
    appearance_ = readAppearance(*settings_);
    pinned_ = readPinned(*settings_);
    reduceMotion_ = desktop_->reduceMotion();
    dark_ = effectiveDark();

    setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
    auto* root = new QVBoxLayout(this);
    // The window bridge alone sizes the window; the layout must not push a
    // minimum size onto it.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);
    buildHeader(root);
    buildLogoRow(root);

    tagline_ = new QLabel(QStringLiteral("Alles zu seiner Zeit."), this);
    tagline_->setObjectName(QStringLiteral("tagline"));
    tagline_->setFont(theme::uiFont(28, QFont::Bold));
    tagline_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    root->addWidget(tagline_);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(18);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    card_ = new ClockCard(this);
    countdown_ = new CountdownPanel(this);
    column->addWidget(card_);
    column->addWidget(countdown_);
    panels->addLayout(column, 1);
    panels->setAlignment(column, Qt::AlignTop);
    dayView_ = new DayView(this);
    dayView_->setObjectName(QStringLiteral("dayView"));
    dayView_->setFixedWidth(dayViewWidth);
    panels->addWidget(dayView_, 0, Qt::AlignTop | Qt::AlignHCenter);
    root->addLayout(panels);

    // Rests the footer on the bottom edge in the full layout; in the compact
    // one it keeps the content at the top.
    root->addStretch(1);
    buildFooter(root, options.mail.value_or(QString::fromUtf8(buildconfig::mail)));

    showScheme();
    showLayout();
    connect(model_, &ClockModel::changed, this, &ClockView::scheduleRender);
    connect(desktop_, &DesktopPreferences::changed, this, &ClockView::scheduleRender);
    scheduleRender();
}

ClockView::~ClockView() = default;

void ClockView::buildHeader(QBoxLayout* root)
{
    auto* header = new QHBoxLayout;
    pinToggle_ = new QCheckBox(QStringLiteral("Anheften"), this);
    pinToggle_->setObjectName(QStringLiteral("pinToggle"));
    pinToggle_->setToolTip(QStringLiteral("Immer im Vordergrund"));
    pinToggle_->setIconSize(QSize(16, 16));
    pinToggle_->setChecked(pinned_);
    connect(pinToggle_, &QCheckBox::toggled, this, &ClockView::setPinned);
    header->addWidget(pinToggle_);

    layoutButton_ = new QPushButton(QStringLiteral("Schultag"), this);
    layoutButton_->setObjectName(QStringLiteral("layoutButton"));
    connect(layoutButton_, &QPushButton::clicked, this, [this] { setFull(!full_); });
    header->addWidget(layoutButton_);

    // The picker and its title together are 210 wide, and stay so when the
    // row is short of space.
    auto* picker = new QWidget(this);
    picker->setObjectName(QStringLiteral("picker"));
    picker->setFixedWidth(pickerWidth);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("Ansicht"), picker);
    appearancePicker_ = new QComboBox(picker);
    appearancePicker_->setObjectName(QStringLiteral("appearancePicker"));
    appearancePicker_->setAccessibleName(QStringLiteral("Ansicht"));
    title->setBuddy(appearancePicker_);
    for (const auto& option : appearanceOptions)
        appearancePicker_->addItem(QString::fromUtf8(option.text), QString::fromLatin1(option.tag));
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

void ClockView::buildFooter(QBoxLayout* root, const QString& mail)
{
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("footer"));
    auto* lines = new QVBoxLayout(footer_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    const QFont caption = theme::captionFont();
    credit_ = new LinkLabel(QStringLiteral("Klingelwerk – entwickelt für die Schule"), footer_);
    credit_->setObjectName(QStringLiteral("credit"));
    credit_->setFont(caption);
    credit_->setForegroundRole(QPalette::PlaceholderText);
    if (!mail.isEmpty()) {
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(mail);
        credit_->setTarget(url, &opener_);
    }
    lines->addWidget(credit_);
    auto* lineage = secondaryLabel(
        QStringLiteral(
            "Entstanden 2026 an einer Schule in Niedersachsen, für Klassenraum und Beamer."),
        caption, footer_);
    lineage->setObjectName(QStringLiteral("lineage"));
    lines->addWidget(lineage);
    root->addWidget(footer_);
}

void ClockView::setUrlOpener(std::function<void(const QUrl&)> opener)
{
    opener_ = std::move(opener);
    card_->setUrlOpener(opener_);
    dayView_->setUrlOpener(opener_);
}

QSize ClockView::sizeHint() const
{
    return full_ ? QSize(1080, 880) : QSize(680, 362);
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

void ClockView::setPinned(bool on)
{
    if (on == pinned_) return;
    pinned_ = on;
    store(pinnedKey, on);
    showPinIcon();
    scheduleRender();
}

void ClockView::setFull(bool on)
{
    full_ = on;
    updateGeometry();
    scheduleRender();
}

void ClockView::setAppearance(const QString& tag)
{
    if (tag == appearance_) return;
    appearance_ = tag;
    store(appearanceKey, tag);
    scheduleRender();
}

// Written at once, since nothing is saved at exit. A file that cannot be
// written loses only the stored copy: the field keeps the choice for this run.
void ClockView::store(const QString& key, const QVariant& value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

bool ClockView::effectiveDark() const
{
    if (appearance_ == QLatin1String("dark")) return true;
    if (appearance_ == QLatin1String("light")) return false;
    return desktop_->prefersDark();
}

// Both changed() signals of a tick arrive within one turn of the event loop;
// the queued call renders once after them.
void ClockView::scheduleRender()
{
    if (renderPending_) return;
    renderPending_ = true;
    QMetaObject::invokeMethod(this, &ClockView::render, Qt::QueuedConnection);
}

void ClockView::render()
{
    renderPending_ = false;
    reduceMotion_ = desktop_->reduceMotion();
    if (const bool dark = effectiveDark(); dark != dark_) {
        dark_ = dark;
        showScheme();
    }
    showLayout();
    const Instant now = model_->now();
    const RenderFrame frame{now, model_->source(), model_->school().evaluate(now), dark_,
                            reduceMotion_};
    if (full_) showDate(now);
    card_->render(frame);
    countdown_->render(frame);
    if (full_) dayView_->render(frame);
    Q_EMIT rendered(frame);
    Q_EMIT windowSettings(full_, pinned_, appearance_);
}

void ClockView::showScheme()
{
    setPalette(theme::palette(dark_));
    update();
    showPinIcon();
    showLogo();
}

void ClockView::showLayout()
{
    if (shownFull_ == full_) return;
    shownFull_ = full_;
    layoutButton_->setText(full_ ? QStringLiteral("Kompakt") : QStringLiteral("Schultag"));
    logoRow_->setVisible(full_);
    tagline_->setVisible(full_);
    dayView_->setVisible(full_);
    footer_->setVisible(full_);
}

void ClockView::showPinIcon()
{
    pinToggle_->setIcon(pinIcon(pinned_, theme::text(dark_)));
}

void ClockView::showLogo()
{
    const QString file =
        dark_ ? QStringLiteral("kvl-logo-dark.png") : QStringLiteral("kvl-logo.png");
    QPixmap image(QDir(dataDir_).filePath(file));
    if (image.isNull()) {
        logo_->setText(QStringLiteral("Klingelwerk"));
        return;
    }
    const qreal scale = devicePixelRatioF();
    image = image.scaled(logoBox * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(scale);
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
