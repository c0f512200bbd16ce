#pragma once

#include "core/net/internet.h"
#include "core/source/pageclips.h"
#include "platform/executor.h"
#include "ui/common/qtexecutor.h"

#include <QDialog>
#include <string>

class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace clipvane {

// "Clips on this page": the clips a page holds, read on a thread of their own
// while the window stays live, one a line as the command line's --list
// prints them; the chosen one's address is what the user wants saved.
class ClipChooser : public QDialog
{
    Q_OBJECT
public:
    ClipChooser(const std::string& pageAddress, QWidget* parent = nullptr);
    ~ClipChooser() override;
    ClipChooser(const ClipChooser&) = delete;
    ClipChooser& operator=(const ClipChooser&) = delete;

    // After Accepted: the clip chosen.
    std::string chosenAddress() const;

    QListWidget* list() const { return m_list; } // layout name ClipList
    QLabel* status() const { return m_status; }  // layout name ClipStatus
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    void listed(const ClipListing& listing);

    QLabel* m_status = nullptr;
    QListWidget* m_list = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QtExecutor m_executor;
    StopFlag m_stop{0};
    BackgroundWork<ClipListing> m_reader{m_executor};
};

// One clip as a line of the list: its kind, declared size and length, where
// the page names it, its address, and whether a job would take it.
QString ClipLine(const PageClip& clip, bool main);

} // namespace clipvane
