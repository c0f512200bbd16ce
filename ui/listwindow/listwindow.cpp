/*
 * Shows an address list as a two-column table of name and state, with a speed-limit field, a
 * summary label and five buttons. Rows are matched to list entries by position: refresh rebuilds
 * them all, and refreshEntry rewrites one. Buttons are found again by their object names, and
 * enableButtons sets them from the list's counts, the run's state and the selection. Starting is
 * left to the host's start callback, and edits are reported through its edited callback.
 */
#include "ui/listwindow/listwindow.h"

#include "core/net/ratelimit.h"
#include "core/queue/addresslist.h"
#include "core/queue/listrun.h"
#include "core/settings/preferences.h"
#include "ui/common/guard.h"
#include "ui/common/qtext.h"
#include "ui/skin/skin.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace clipvane {

ListWindow::ListWindow(AddressList& list, ListRun& run, Host host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_list(list), m_run(run), m_host(std::move(host))
{
    setObjectName(QStringLiteral("ListForm"));
    setWindowTitle(QStringLiteral("Address list"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(520, 300);
    SkinWindow(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    m_view = new QTreeWidget(this);
    // The object names are the keys that button() later uses to find widgets, so renaming one
    // breaks its lookup.
    m_view->setObjectName(QStringLiteral("sListView1"));
    m_view->setColumnCount(2);
    m_view->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("State")});
    m_view->setRootIsDecorated(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setAccessibleName(QStringLiteral("Addresses to save"));
    m_view->header()->setStretchLastSection(true);
    m_view->setColumnWidth(0, 290);
    layout->addWidget(m_view);

    auto* rateRow = new QHBoxLayout;
    auto* rateLabel = new QLabel(QStringLiteral("Speed &limit:"), this);
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("sRateEdit1"));
    m_rate->setPlaceholderText(QStringLiteral("none"));
    m_rate->setToolTip(
        QStringLiteral("Bytes a second over all connections: 500K, 2M; empty: none"));
    m_rate->setFixedWidth(80);
    rateLabel->setBuddy(m_rate);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("sLabel1"));
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(m_rate);
    rateRow->addStretch();
    rateRow->addWidget(m_summary);
    layout->addLayout(rateRow);

    auto* buttons = new QHBoxLayout;
    // Makes a named button whose click calls the given member function inside Guarded.
    auto add = [this, buttons](const char* name, const char* caption,
                               void (ListWindow::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
        buttons->addWidget(b);
    };
    add("sStart1", "&Start", &ListWindow::startList);
    add("sStopAfter1", "Stop &after this one", &ListWindow::stopAfterThisOne);
    add("sRemove1", "&Remove", &ListWindow::removeChosen);
    add("sTryAgain1", "&Try again", &ListWindow::tryFailedAgain);
    add("sClearSaved1", "&Clear saved", &ListWindow::clearSaved);
    layout->addLayout(buttons);

    // The field starts with the stored limit, written as text.
    m_rate->setText(ToQString(RateText(Preferences().rateLimit())));
    // The limit is read only when editing ends, not on every keystroke.
    connect(m_rate, &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { applyRateLimit(); }); });
    connect(m_view, &QTreeWidget::itemSelectionChanged, this,
            [this] { Guarded([this] { enableButtons(); }); });
    CentreOnScreen(this);
    // Fills the rows and sets the buttons before the first show.
    refresh();
}

QPushButton* ListWindow::button(const char* name) const
{
    return findChild<QPushButton*>(QString::fromLatin1(name));
}

void ListWindow::refresh()
{
    // The rows follow the list; the chosen rows stay chosen where they can.
    while (m_view->topLevelItemCount() > static_cast<int>(m_list.size()))
        delete m_view->takeTopLevelItem(m_view->topLevelItemCount() - 1);
    // Existing rows are kept and rewritten in place, so a selected row keeps its selection while
    // its index still exists.
    while (m_view->topLevelItemCount() < static_cast<int>(m_list.size()))
        m_view->addTopLevelItem(new QTreeWidgetItem);
    for (std::size_t i = 0; i < m_list.size(); ++i)
        fillRow(i);
    enableButtons();
}

void ListWindow::refreshEntry(std::size_t index)
{
    // An index past the list or past the rows is ignored.
    if (index < m_list.size() && static_cast<int>(index) < m_view->topLevelItemCount())
        fillRow(index);
}

void ListWindow::fillRow(std::size_t index)
{
    const ListEntry& entry = m_list.at(index);
    QTreeWidgetItem* row = m_view->topLevelItem(static_cast<int>(index));
    // The name column shows the entry's name, and its tooltip gives the full address.
    row->setText(0, ToQString(ListEntryName(entry)));
    row->setToolTip(0, ToQString(entry.address));
    row->setText(1, ToQString(ListEntryStateText(entry)));
    row->setToolTip(1, ToQString(ListEntryStateText(entry)));
}

void ListWindow::enableButtons()
{
    const bool running = m_run.running();
    // Start needs an idle run and at least one waiting entry.
    button("sStart1")->setEnabled(!running && m_list.nextWaiting().has_value());
    // Stop-after is offered once per run; after it is asked, the run reports stopping and the
    // button stays off.
    button("sStopAfter1")->setEnabled(running && !m_run.stopping());
    button("sTryAgain1")->setEnabled(m_list.count(ListState::Failed) > 0);
    button("sClearSaved1")->setEnabled(m_list.count(ListState::Saved) > 0);
    bool removable = false;
    // Remove is enabled when at least one selected row is not being saved right now.
    for (QTreeWidgetItem* row : m_view->selectedItems()) {
        const int index = m_view->indexOfTopLevelItem(row);
        removable = removable || (index >= 0 && m_list.at(static_cast<std::size_t>(index)).state !=
                                                    ListState::Saving);
    }
    button("sRemove1")->setEnabled(removable);
    // While running, the summary shows the run's place, for example number 2 of total 5; otherwise
    // it shows the waiting count, such as "3 waiting".
    m_summary->setText(running ? ToQString(ListPlaceText(m_run.number(), m_run.total()))
                               : QString::number(m_list.count(ListState::Waiting)) +
                                     QStringLiteral(" waiting"));
}

void ListWindow::startList()
{
    // Nothing happens if the host gave no start callback.
    if (m_host.start)
        m_host.start();
}

void ListWindow::stopAfterThisOne()
{
    m_run.stopAfterThisOne();
    // The buttons are updated at once, so stop-after greys out.
    enableButtons();
}

void ListWindow::removeChosen()
{
    std::vector<int> rows;
    for (QTreeWidgetItem* row : m_view->selectedItems())
        rows.push_back(m_view->indexOfTopLevelItem(row));
    // From the last: the earlier ones keep their places.
    std::sort(rows.rbegin(), rows.rend());
    // With rows 1 and 3 selected, 3 goes first; removing 1 first would move the old row 3 to index
    // 2 and delete the wrong entry. Rows of -1 are skipped, and each removal's result is ignored.
    for (const int row : rows)
        if (row >= 0)
            (void)m_list.remove(static_cast<std::size_t>(row));
    // The selection is dropped because its indexes no longer match the list.
    m_view->clearSelection();
    if (m_host.edited)
        m_host.edited();
}

void ListWindow::tryFailedAgain()
{
    m_list.tryFailedAgain();
    if (m_host.edited)
        m_host.edited();
}

void ListWindow::clearSaved()
{
    m_list.clearSaved();
    if (m_host.edited)
        m_host.edited();
}

// Runs when editing ends; the field then shows the stored text.
void ListWindow::applyRateLimit()
{
    // What was kept, as it reads: a text it could not read goes back.
    m_rate->setText(ToQString(Preferences().keepTypedRateLimit(ToBytes(m_rate->text()))));
}

} // namespace clipvane
