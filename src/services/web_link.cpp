// SPDX-License-Identifier: MIT
#include "services/web_link.h"

#include <algorithm>

namespace {

// Unicode's Bidi_Control characters: each changes the order in which the text around it is shown,
// so a link could read as another address.
bool reordersText(QChar c)
{
    const char16_t code = c.unicode();
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

} // namespace

WebLink::Schemes WebLink::schemesFor(const QUrl &base)
{
    return base.scheme() == u"http" ? Schemes::HttpOrHttps : Schemes::HttpsOnly;
}

bool WebLink::isLink(const QString &text, Schemes schemes)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    if (std::any_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.category() == QChar::Other_Control || reordersText(c); }))
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    return url.scheme() == u"https" || (schemes == Schemes::HttpOrHttps && url.scheme() == u"http");
}
