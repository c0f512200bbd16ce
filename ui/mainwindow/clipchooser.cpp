/*
 * Builds the "Clips on this page" dialog around a background read of the page. The constructor
 * lays out a status label, a list and OK/Cancel, then gives ListPageClips to m_reader; its result
 * comes back to listed on the window's thread. listed either explains why there are no clips or
 * fills one row per clip through ClipLine, storing each clip's address beside its text and
 * selecting the default clip. chosenAddress reads that stored address back from the current row.
 * The destructor raises m_stop, the flag whose address the read was given.
 */
#include "ui/mainwindow/clipchooser.h"

#include "core/job/jobcontroller.h"
#include "ui/common/guard.h"
#include "ui/common/qtext.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>
#include <cmath>

namespace clipvane {

namespace {

// Each row keeps its clip's address under this role, separate from the shown text, so
// chosenAddress never has to parse the line.
constexpr int kAddressRole = Qt::UserRole;

QString kindText(PageClip::Kind kind)
{
    switch (kind) {
    case PageClip::Kind::File:
        return QStringLiteral("Video file");
    case PageClip::Kind::Hls:
        return QStringLiteral("HLS stream");
    case PageClip::Kind::Dash:
        return QStringLiteral("DASH stream");
    case PageClip::Kind::Player:
        return QStringLiteral("Player page");
    }
    return {};
}

} // namespace

// For example, a File clip of 1280 by 720 lasting 95.4 seconds becomes "Video file, 1280x720,
// 1:35, from …: address". The size is left out unless both sides are positive, and the length is
// left out when seconds is negative.
QString ClipLine(const PageClip& clip, bool main)
{
    QStringList parts = {kindText(clip.kind)};
    if (clip.width > 0 && clip.height > 0)
        parts << QString::number(clip.width) + QLatin1Char('x') + QString::number(clip.height);
    if (clip.seconds >= 0) {
        // Seconds are rounded to the nearest whole one. From 3600 up, the hour is shown, so 3725
        // reads 1:02:05.
        const QTime length = QTime(0, 0).addSecs(static_cast<int>(std::lround(clip.seconds)));
        parts << length.toString(clip.seconds >= 3600 ? QStringLiteral("h:mm:ss")
                                                      : QStringLiteral("m:ss"));
    }
    parts << QStringLiteral("from ") + ToQString(clip.from);
    QString line =
        parts.join(QStringLiteral(", ")) + QStringLiteral(": ") + ToQString(clip.address);
    if (main)
        line += QStringLiteral("  (saved by default)");
    return line;
}

ClipChooser::ClipChooser(const std::string& pageAddress, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Clips on this page"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(560, 240);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(QStringLiteral("Reading the page..."), this);
    m_status->setObjectName(QStringLiteral("ClipStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ClipList"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK stays off until a row is current. The currentRowChanged handler below enables it for any
    // row of 0 or more.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(m_status);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });

    // The page is read off the window's thread: a slow site never holds it.
    m_reader.start([this, pageAddress] { return ListPageClips(pageAddress, &m_stop); },
                   [this](ClipListing& listing) { Guarded([&] { listed(listing); }); });
}

ClipChooser::~ClipChooser()
{
    m_stop = 1; // the reader goes after this, waiting for its thread
}

void ClipChooser::listed(const ClipListing& listing)
{
    // With no clips the list stays empty and OK stays off. The status shows the listing's own
    // message, or the controller's link error when the message is empty.
    if (listing.clips.empty()) {
        m_status->setText(
            ToQString(!listing.message.empty() ? listing.message : JobController::kLinkError));
        return;
    }
    m_status->setText(listing.title.empty()
                          ? QStringLiteral("Choose the clip to save:")
                          : QStringLiteral("Choose the clip of \"") + ToQString(listing.title) +
                                QStringLiteral("\" to save:"));
    for (std::size_t i = 0; i < listing.clips.size(); ++i) {
        // Only the row whose index equals listing.main gets the "saved by default" mark.
        auto* item = new QListWidgetItem(ClipLine(listing.clips[i], i == listing.main));
        item->setData(kAddressRole, ToQString(listing.clips[i].address));
        m_list->addItem(item);
    }
    // A main index past the end falls back to the first row. Making a row current also enables OK
    // through currentRowChanged.
    m_list->setCurrentRow(listing.main < listing.clips.size() ? static_cast<int>(listing.main) : 0);
    m_list->setFocus();
}

std::string ClipChooser::chosenAddress() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // With no current row, for instance while the page is still being read, the result is empty.
    // chooseClip treats empty as nothing chosen.
    return item ? ToBytes(item->data(kAddressRole).toString()) : std::string();
}

} // namespace clipvane
