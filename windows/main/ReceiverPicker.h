#pragma once

// The receiver picker: a list of the serial devices present (the system's,
// the devices tm.ini maps port numbers to, simulated receivers), kept up to
// date while devices are plugged in and out. Choosing one maps the current
// port number to it in section [Ports] of tm.ini, as a hand edit would; the
// port number itself stays.

#include "acquisition/SerialDevices.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// How often the list of devices is looked at.
constexpr int ReceiverRefreshMs = 1000;

class TfrmReceivers : public QDialog {
    Q_OBJECT

public:
    TfrmReceivers(std::string settingsFile, int comNumber, QWidget* parent = nullptr);

    QLabel* lblTitle;
    QTreeWidget* lstDevices;
    QPushButton* btnUse;
    QPushButton* btnCancel;
    QTimer* tmrRefresh;

    // Lists the devices present again when they have changed; the selected
    // device stays selected while it is there.
    void Refresh();
    const std::vector<TSerialDevice>& Devices() const { return FDevices; }
    // The path of the selected device; "" when none is selected.
    std::string SelectedPath() const;
    // Selects the device with this path; false when it is not listed.
    bool SelectPath(const std::string& path);

private:
    void UpdateButtons();

    std::string FSettingsFile;
    int FComNumber;
    std::vector<TSerialDevice> FDevices;
};

// The system's serial devices (QSerialPortInfo), with stable names.
std::vector<TSerialDevice> SystemSerialDevices();

// Shows the picker for port comNumber; when the user chooses a device, maps
// the port number to it in settingsFile. Returns the path written, or ""
// when the user cancelled.
std::string PickReceiver(QWidget* parent, const std::string& settingsFile, int comNumber);
