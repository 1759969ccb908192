/*
 * Lets the user map a port number to one of the serial devices present. SystemSerialDevices reads
 * the system's ports with stable names, and Refresh merges them through ListSerialDevices with the
 * settings file and simulator links, then rebuilds the list once at construction and on every
 * timer tick. Each row keeps its device's path under Qt::UserRole in the device column, which
 * SelectedPath and SelectPath read. PickReceiver runs the dialog modally and writes the chosen
 * path to the settings file only on acceptance.
 */
#include "windows/main/ReceiverPicker.h"

#include "acquisition/PortNames.h"
#include "support/ui/LocalText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

constexpr const char* ByIdFolder = "/dev/serial/by-id";

// The order must match the header labels set below; ColumnCount (6) sizes the tree and bounds the
// loop that bolds every column of the current device.
enum TColumn { ColDevice, ColDescription, ColManufacturer, ColSerial, ColUsb, ColPort, ColumnCount };

} // namespace

std::vector<TSerialDevice> SystemSerialDevices()
{
    std::vector<TSerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        TSerialDevice device;
        device.Device = ToLocal(info.systemLocation());
        const std::string stable = StableDeviceName(device.Device, ByIdFolder);
        // An empty stable name falls back to the system location, so then Path and Device are
        // equal and the row shows no arrow.
        device.Path = stable.empty() ? device.Device : stable;
        device.Description = ToLocal(info.description());
        device.Manufacturer = ToLocal(info.manufacturer());
        device.SerialNumber = ToLocal(info.serialNumber());
        // A port that reports no identifier leaves the field at TSerialDevice's default.
        if (info.hasVendorIdentifier())
            device.VendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            device.ProductId = info.productIdentifier();
        devices.push_back(std::move(device));
    }
    return devices;
}

TfrmReceivers::TfrmReceivers(std::string settingsFile, int comNumber, QWidget* parent)
    : QDialog(parent), FSettingsFile(std::move(settingsFile)), FComNumber(comNumber)
{
    setObjectName("frmReceivers");
    const QString port = FromLocal(ComPortName(comNumber));
    setWindowTitle(QStringLiteral("Receiver for %1").arg(port));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1000, 240);

    lblTitle = new QLabel(
        QStringLiteral("Serial devices present. The one chosen is opened as port %1 "
                       "(it is written as %1= in section [Ports] of tm.ini).")
            .arg(port),
        this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setWordWrap(true);

    lstDevices = new QTreeWidget(this);
    lstDevices->setObjectName("lstDevices");
    lstDevices->setColumnCount(ColumnCount);
    lstDevices->setHeaderLabels({"Device", "Description", "Manufacturer", "Serial number",
                                 "USB id", "Port"});
    lstDevices->setRootIsDecorated(false);
    lstDevices->setAllColumnsShowFocus(true);
    lstDevices->setUniformRowHeights(true);
    lstDevices->header()->setStretchLastSection(true);
    lstDevices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(this);
    btnUse = buttons->addButton(QStringLiteral("&Use for %1").arg(port), QDialogButtonBox::AcceptRole);
    btnUse->setObjectName("btnUse");
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName("btnCancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lstDevices, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstDevices, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(lstDevices, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    // Devices plugged in or out show up within a second.
    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName("tmrRefresh");
    tmrRefresh->setInterval(ReceiverRefreshMs);
    connect(tmrRefresh, &QTimer::timeout, this, [this] { Refresh(); });
    tmrRefresh->start();

    // Refresh must run first so that FDevices is filled. If several devices are marked Current,
    // each SelectPath moves the current item, so the last one listed ends up selected.
    Refresh();
    for (const TSerialDevice& device : FDevices) {
        if (device.Current)
            SelectPath(device.Path);
    }
    UpdateButtons();
}

void TfrmReceivers::Refresh()
{
    std::vector<TSerialDevice> devices =
        ListSerialDevices(SystemSerialDevices(), FSettingsFile, FComNumber,
                          SimulatorLinks(std::filesystem::temp_directory_path().string()));
    // A change in any field shown, or in Current, counts as a change and rebuilds the list.
    const auto same = [](const TSerialDevice& a, const TSerialDevice& b) {
        return a.Path == b.Path && a.Device == b.Device && a.Description == b.Description
               && a.Manufacturer == b.Manufacturer && a.SerialNumber == b.SerialNumber
               && a.VendorId == b.VendorId && a.ProductId == b.ProductId && a.Current == b.Current;
    };
    // An unchanged list returns early each second, so the user's selection and scroll position are
    // not disturbed by clear().
    if (devices.size() == FDevices.size()
        && std::equal(devices.begin(), devices.end(), FDevices.begin(), same))
        return;
    // The selection is read by path before clear(), so the same device is selected again even if
    // its row moved. If the device is gone, nothing is selected and Use is disabled.
    const std::string selected = SelectedPath();
    FDevices = std::move(devices);
    lstDevices->clear();
    for (const TSerialDevice& device : FDevices) {
        auto* item = new QTreeWidgetItem(lstDevices);
        QString shown = FromLocal(device.Path);
        // For example, path P with system location D is shown as "P → D"; a device whose path is
        // its location shows only the path.
        if (!device.Device.empty() && device.Device != device.Path)
            shown += QStringLiteral(" \u2192 ") + FromLocal(device.Device);
        item->setText(ColDevice, shown);
        item->setToolTip(ColDevice, shown);
        item->setText(ColDescription, FromLocal(device.Description));
        item->setText(ColManufacturer, FromLocal(device.Manufacturer));
        item->setText(ColSerial, FromLocal(device.SerialNumber));
        item->setText(ColUsb, FromLocal(UsbIdText(device)));
        item->setText(ColPort, FromLocal(PortsText(device, FComNumber)));
        // The bare path, not the shown text with its arrow, is what selection and PickReceiver
        // use.
        item->setData(ColDevice, Qt::UserRole, FromLocal(device.Path));
        if (device.Current) {
            QFont bold = item->font(ColDevice);
            bold.setBold(true);
            for (int col = 0; col < ColumnCount; ++col)
                item->setFont(col, bold);
        }
    }
    if (!selected.empty())
        SelectPath(selected);
    UpdateButtons();
}

std::string TfrmReceivers::SelectedPath() const
{
    const QList<QTreeWidgetItem*> items = lstDevices->selectedItems();
    if (items.isEmpty())
        return {};
    // Only the first selected item counts; with one row per device this is the chosen device.
    return ToLocal(items.first()->data(ColDevice, Qt::UserRole).toString());
}

bool TfrmReceivers::SelectPath(const std::string& path)
{
    const QString wanted = FromLocal(path);
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstDevices->topLevelItem(i);
        if (item->data(ColDevice, Qt::UserRole).toString() == wanted) {
            // Making the row current also selects it, which fires itemSelectionChanged and so
            // UpdateButtons.
            lstDevices->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TfrmReceivers::UpdateButtons()
{
    // Use is enabled only while a row is selected.
    btnUse->setEnabled(!SelectedPath().empty());
}

std::string PickReceiver(QWidget* parent, const std::string& settingsFile, int comNumber)
{
    TfrmReceivers picker(settingsFile, comNumber, parent);
    // Cancel, a closed window, or an accept with nothing selected all return "" and leave the
    // settings file untouched.
    if (picker.exec() != QDialog::Accepted)
        return {};
    const std::string path = picker.SelectedPath();
    if (path.empty())
        return {};
    // Only the mapping for comNumber is written; the port number itself is not changed here.
    WriteComPortDevice(settingsFile, comNumber, path);
    return path;
}
