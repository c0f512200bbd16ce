/*
 * Shows the about dialog: a fixed-size, slightly translucent box whose two link labels are filled
 * from the current service hosts with the maker's web address and the support mailbox. Clicking
 * Label3 opens the product page, clicking Label4 starts a mail to support, and Button3 closes the
 * dialog. Each click handler runs inside Guarded, and focus goes to Button3 each time the dialog
 * is shown.
 */
#include "ui/about/aboutbox.h"

#include "core/source/servicehosts.h"
#include "ui/common/desktopshell.h"
#include "ui/common/guard.h"
#include "ui/common/qtext.h"
#include "ui/skin/linklabel.h"
#include "ui/skin/skin.h"
#include "ui_aboutbox.h"

namespace clipvane {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::AboutBox>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(393, 289);
    // 240 out of 255 makes the window about 94% opaque.
    setWindowOpacity(240 / 255.0);

    QFont name = ui->Label1->font();
    name.setPixelSize(16); // 12 points
    name.setBold(true);
    ui->Label1->setFont(name);
    // Resized after the font change, so the larger bold name is not clipped to the old size.
    ui->Label1->adjustSize();
    ui->Label2->adjustSize();

    const ServiceHosts& hosts = CurrentHosts();
    // The maker's host is shown as an http address with a trailing slash.
    ui->Label3->setText(ToQString("http://" + hosts.maker + "/"));
    ui->Label3->adjustSize();
    ui->Label4->setText(ToQString(hosts.support));
    ui->Label4->adjustSize();

    connect(ui->Label3, &LinkLabel::clicked, this, [this] { Guarded([this] { openWebSite(); }); });
    connect(ui->Label4, &LinkLabel::clicked, this, [this] { Guarded([this] { writeMail(); }); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { Guarded([this] { closeBox(); }); });
}

AboutBox::~AboutBox() = default;

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
    // Focus is set only after the base show and the centring, each time the dialog appears.
    Guarded([this] { focusOk(); });
}

void AboutBox::focusOk()
{
    ui->Button3->setFocus();
}

// The label shows the web site; the link opens the product's own page.
void AboutBox::openWebSite()
{
    OpenWebAddress(ProductPageAddress(CurrentHosts()));
}

void AboutBox::writeMail()
{
    OpenMailTo(CurrentHosts().support);
}

void AboutBox::closeBox()
{
    // Closes the dialog with the accepted result.
    accept();
}

} // namespace clipvane
