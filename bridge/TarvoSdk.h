#pragma once
// The store SDK stand-in: a device account and its signed account code from the store's
// account service (the reference server's "POST <store base>/store/login").
//
// The device account is 16 random lowercase hex characters, made on the first login and kept
// in the key-value storage under "TarvoDeviceId". The account code the service answers is kept
// in memory only (SetUserCode, read back with GetUserCode of bridge/Net.h); it is never logged
// or stored. The login runs over HTTP on a worker thread; its result reaches the main
// thread in the frame (the SDK schedules its own per-frame delivery on the director), which
// then calls the login callback. A failed login is tried again after a few seconds.
//
// Store base URL: the build setting MOONSTAR_STORE_BASE_URL, replaced at run time by the
// environment variable of the same name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// TarvoGetLoginStatus values.
inline constexpr int TARVO_STATUS_NONE = 0;  // not logged in (or the last login failed)
inline constexpr int TARVO_STATUS_LOGGED_IN = 1;
inline constexpr int TARVO_STATUS_RUNNING = 2;

// Seconds of engine time before a failed login is tried again.
inline constexpr double TARVO_RETRY_SECONDS = 5.0;

// Starts the store login (nothing when one is running or the account is logged in).
void TarvoLogin();
int TarvoGetLoginStatus();
// Opens the store's account sheet (bridge/TarvoSheet.h): every device account made on this
// device with its last-used time, most recent first, and "新建账号". Choosing another account
// logs in with it, "新建账号" makes a new one and logs in with it; the current account and
// cancelling change nothing. No account is ever forgotten.
void TarvoSwitchAccount();
// Asks to end the game: the store's quit sheet asks first, and confirming runs the quit handler
// (the client's OnEndGameBack). While a sheet is shown it closes the sheet instead (the back
// key). Without a running scene the handler runs at once.
void TarvoQuit();

// A device account made on this device (kept under "TarvoDeviceAccounts").
struct TarvoAccount {
    std::string device;
    std::int64_t lastUsed = 0;  // Unix time of the last login with it
};
std::vector<TarvoAccount> TarvoAccounts();
// The clock of the last-used times (Unix seconds); null: the system clock. For tests.
void SetTarvoClock(std::function<std::int64_t()> clock);

// The callback the login result is handed to, on the main thread: true and "" on success,
// false and a text for the player on failure. The client sets its OnTarvoLogin.
using TarvoLoginCallback = std::function<void(bool ok, const std::string& message)>;
void SetTarvoLoginCallback(TarvoLoginCallback callback);
void SetTarvoQuitHandler(std::function<void()> handler);

// Where the store service is reached: the environment's MOONSTAR_STORE_BASE_URL, else the build
// setting; always ends with '/'.
std::string TarvoStoreBaseUrl();
// The stored device account (empty before the first login).
std::string TarvoDeviceId();

// The store's payment service. Shows the store's payment sheet (bridge/TarvoSheet.h) for the
// offer: its title, the price (amount in hundredths) and "支付" / "取消". Paying asks the store
// service ("POST <store base>/store/pay", with the account code, the actor ID, the offer, the
// amount and the order note) to settle the order; once it is settled the pay success callback
// runs on the main thread (the client's OnPaySuccess) and the sheet says so. A refused or
// failed payment, or a cancelled sheet, calls nothing; the sheet tells the player why. One
// payment at a time: a call while one is shown or running does nothing. The user ID and the
// player's name are the game's own and are not sent.
void TarvoSdkPay(const std::string& userID, const std::string& amount, const std::string& title,
                 const std::string& offer, const std::string& name, const std::string& actorID,
                 const std::string& note);
void SetTarvoPaySuccessCallback(std::function<void()> callback);
// True while a payment request runs in the background (tests wait on it).
bool TarvoPayBusy();

// Delivers a finished login to the main thread; run every frame while a login is under way.
void TarvoPoll();
// True while a login request runs in the background (tests wait on it).
bool TarvoBusy();
// Forgets the login, the callbacks, the clock, a shown sheet and any running login or payment
// request (used between tests). The stored device accounts stay.
void ResetTarvoSdk();
