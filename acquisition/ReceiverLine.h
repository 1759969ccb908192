#pragma once

// The receiver's serial line: 9600 bits per second, 8 data bits, no
// parity, 1 stop bit, no handshake. The program opens its port with these
// settings, telmora-sim sets its pseudo-terminal up with them, and the
// messages that suspect a wrong speed name them.

// Bits per second.
constexpr int ReceiverBaudRate = 9600;
// What one byte takes on the line: a start bit, 8 data bits, a stop bit.
constexpr int ReceiverBitsPerByte = 10;
