#pragma once

// The portal's six fixed destinations and the one operation that turns a destination into a
// full address. Every address the program opens comes from here; nothing else forms one.
// No user-interface code: this unit builds and is tested on its own.

#include <array>
#include <string>
#include <string_view>

enum class TPortalHost { phMainSite, phForum };

enum class TPortalPage { ppHome, ppLogin, ppBuyRequests, ppSupplyInfo, ppShops, ppForum };

inline constexpr TPortalPage ppHome = TPortalPage::ppHome;
inline constexpr TPortalPage ppLogin = TPortalPage::ppLogin;
inline constexpr TPortalPage ppBuyRequests = TPortalPage::ppBuyRequests;
inline constexpr TPortalPage ppSupplyInfo = TPortalPage::ppSupplyInfo;
inline constexpr TPortalPage ppShops = TPortalPage::ppShops;
inline constexpr TPortalPage ppForum = TPortalPage::ppForum;
inline constexpr TPortalHost phMainSite = TPortalHost::phMainSite;
inline constexpr TPortalHost phForum = TPortalHost::phForum;

struct TPortalAddress {
    TPortalPage Page;
    TPortalHost Host;
    std::string_view Path;  // path and query as sent; always begins with "/"
};

// Indexed by TPortalPage.
inline constexpr std::array<TPortalAddress, 6> PortalAddresses{{
    {ppHome, phMainSite, "/?PG=HOME"},
    {ppLogin, phMainSite, "/?PG=LOGIN2"},
    {ppBuyRequests, phMainSite, "/qg/"},
    {ppSupplyInfo, phMainSite, "/gy/"},
    {ppShops, phMainSite, "/shop/"},
    {ppForum, phForum, "/"},
}};

// The host name a host role stands for, as fixed at build time.
std::string_view PortalHostName(TPortalHost host);

// "http://" + host + path, joined as they stand: nothing is escaped or normalised.
std::string PortalUrl(TPortalPage page);
