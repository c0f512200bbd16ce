#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace clipvane {

class AddressList;
class ListRun;

// The list window: the addresses to save one after another, what became
// of each, and the buttons that run and tidy the list. It shows the list
// and the run it is given; what to do with them is its host's.
class ListWindow : public QWidget
{
    Q_OBJECT
public:
    struct Host
    {
        std::function<void()> start;  // saves the waiting addresses
        std::function<void()> edited; // the user changed the list
    };
    ListWindow(AddressList& list, ListRun& run, Host host, QWidget* parent = nullptr);

    // Shows the list again, whole, or one entry's percentage.
    void refresh();
    void refreshEntry(std::size_t index);

    // Handlers.
    void startList();
    void stopAfterThisOne();
    void removeChosen();
    void tryFailedAgain();
    void clearSaved();
    void applyRateLimit();

    QTreeWidget* entryView() const { return m_view; } // sListView1
    QPushButton* button(const char* name) const;

private:
    void fillRow(std::size_t index);
    void enableButtons();

    AddressList& m_list;
    ListRun& m_run;
    Host m_host;
    QTreeWidget* m_view = nullptr;
    QLineEdit* m_rate = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace clipvane
