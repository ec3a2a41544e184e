#pragma once
// The game connection: one TCP link to a game server, a queue of received packets and one
// outgoing packet under construction. Every call runs on the main thread and returns at once:
// resolving, connecting, sending and receiving progress whenever a bridge call (or NetPoll, once
// a frame) polls the network.
//
// Wire format: each packet travels as a 4-byte little-endian length and the payload; the payload
// starts with the 32-bit message ID. Integers are little-endian, texts fill fixed-width fields,
// UTF-8, padded with zero bytes.

#include <cstdint>
#include <string>
#include <string_view>

// Connection status values of GetNetStatus.
inline constexpr int NET_STATUS_IDLE = 0;  // no connect since start-up
inline constexpr int NET_STATUS_CONNECTED = 1;
inline constexpr int NET_STATUS_CONNECTING = 2;
inline constexpr int NET_STATUS_FAILED = -1;  // resolving or connecting failed
inline constexpr int NET_STATUS_BROKEN = -2;  // the link broke or was closed

// Starts connecting to ip:port; an existing connection is dropped first and its packets with it.
void NetConnect(std::string_view ip, int port);
// Drops the connection; GetNetStatus is negative right afterwards.
void NetClose();
// 2 connecting, 1 connected, negative failed or broken, 0 before any connect.
int GetNetStatus();
// Makes the next received packet current and returns its size in bytes (> 0), or 0 when none is
// waiting. The previous packet and its unread fields are dropped.
int GetNetPack();

// Typed reads of the current packet's next field; a read past its end yields 0 or "".
std::int32_t GetRecvLong();
std::uint16_t GetRecvWord();
std::uint8_t GetRecvByte();
std::int64_t GetRecvLongLong();
// Consumes exactly `width` bytes and returns the text up to the first zero byte.
std::string GetRecvString(int width);

// How the reads went through the packet that GetNetPack last let go of (each GetNetPack call
// lets the current packet go): its size, the bytes no read reached and whether a read asked for
// more than was left. Checks of the handlers read it; the game does not act on it.
struct NetPackReadout {
    int size = 0;
    int unread = 0;
    bool overrun = false;
};
NetPackReadout GetLastPackReadout();

// Starts a new, empty outgoing packet.
void ClearSendBuffer();
// Appends a 32-bit integer; the first one is the message ID.
void PushSendLong(std::int32_t value);
// Appends the text in exactly `width` bytes, zero-padded; a longer text is cut at a UTF-8
// character boundary.
void PushSendString(std::string_view text, int width);
// Sends the outgoing packet as one frame. While not connected the packet is dropped with a debug
// line.
void SendNetPack();

// 0 when bit `bit` of value is clear (bit 0 is the least significant), 1 when it is set.
int GetLongBit(std::int32_t value, int bit);

// The account code of the store login; set by the store login through SetUserCode. Never logged.
std::string GetUserCode();
void SetUserCode(std::string code);

// Advances the connection without blocking: resolution, connect, reads and writes. The frame
// calls it once; the other calls poll too, so a caller that never calls it still progresses.
void NetPoll();
