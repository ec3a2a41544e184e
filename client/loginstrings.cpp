#include "client/loginstrings.h"

#include <cstdlib>

#ifndef MOONSTAR_UPDATE_BASE_URL
#define MOONSTAR_UPDATE_BASE_URL "http://127.0.0.1:28080/"
#endif
#ifndef MOONSTAR_UPDATE_ALT_BASE_URL
#define MOONSTAR_UPDATE_ALT_BASE_URL "http://127.0.0.1:28081/"
#endif

namespace {

constexpr const char* kVersionFile = "ver.txt";
constexpr const char* kPackageFile = "update.zip";
constexpr const char* kServerListFile = "server.txt";

// The default update host: the environment's MOONSTAR_UPDATE_BASE_URL (a run against a local
// server), else the build setting; always ends with '/'.
std::string DefaultUpdateBase() {
    const char* env = std::getenv("MOONSTAR_UPDATE_BASE_URL");
    std::string base = (env && *env) ? env : MOONSTAR_UPDATE_BASE_URL;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

void SetEndpoints(const std::string& base) {
    update_verUrl = base + kVersionFile;
    update_packUrl = base + kPackageFile;
    update_ServerlistUrl = base + kServerListFile;
}

}  // namespace

std::string strUpdateChecking = "检查更新文件……";
std::string strGettingServerList = "更新服务器列表……";
std::string strDownloadProgess = "下载进度";
std::string strLogining = "登录中……";
std::string strLoginConnectFailed = "连接失败，请检查网络";
std::string strLoginConnecting = "连接服务器中，请稍候";
std::string strLoginNotice = "公告";
std::string strLoginUpdateVoid = "版本过旧，请到官网下载新的客户端";

std::string update_verUrl = DefaultUpdateBase() + kVersionFile;
std::string update_packUrl = DefaultUpdateBase() + kPackageFile;
std::string update_ServerlistUrl = DefaultUpdateBase() + kServerListFile;

void UseAlternateUpdateEndpoints() {
    SetEndpoints(MOONSTAR_UPDATE_ALT_BASE_URL);
}

void InitLoginstringsUnit() {
    strUpdateChecking = "检查更新文件……";
    strGettingServerList = "更新服务器列表……";
    strDownloadProgess = "下载进度";
    strLogining = "登录中……";
    strLoginConnectFailed = "连接失败，请检查网络";
    strLoginConnecting = "连接服务器中，请稍候";
    strLoginNotice = "公告";
    strLoginUpdateVoid = "版本过旧，请到官网下载新的客户端";
    SetEndpoints(DefaultUpdateBase());
}
