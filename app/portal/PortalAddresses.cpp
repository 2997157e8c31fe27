/*
 * Joins a page's URL from its row in PortalAddresses and the build-time host name for that row's
 * role.
 */
#include "app/portal/PortalAddresses.h"

#include "PortalHosts.h"

std::string_view PortalHostName(TPortalHost host)
{
    return host == phForum ? PortalHosts::ForumHost : PortalHosts::MainSiteHost;
}

std::string PortalUrl(TPortalPage page)
{
    // ppBuyRequests has the value 2, so it takes the third row, "/qg/".
    const TPortalAddress &address = PortalAddresses[static_cast<std::size_t>(page)];
    std::string url = "http://";
    url += PortalHostName(address.Host);
    url += address.Path;
    return url;
}
