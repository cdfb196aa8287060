// SPDX-License-Identifier: GPL-3.0-or-later
#include "proxychoice.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QRegularExpression>

// An unset variable and one set to nothing both come back as an empty string, which explicitProxy
// takes as a cue to try the next name.
QString processEnvironment(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// A refused URL leaves `proxy` at NoProxy but clears `usable`, so direct() stays false and the
// caller can tell a broken setting from a direct connection.
ProxyChoice parseProxyUrl(const QString& text, ProxyChoice::Origin origin)
{
    ProxyChoice choice;
    choice.origin = origin;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::NoProxy;
    int defaultPort = 0;
    if (scheme == QLatin1String("http")) {
        type = QNetworkProxy::HttpProxy;
        defaultPort = 80;
    } else if (scheme == QLatin1String("socks5")) {
        type = QNetworkProxy::Socks5Proxy;
        defaultPort = 1080;
    }
    const QString path = url.path();
    if (!url.isValid() || type == QNetworkProxy::NoProxy || url.host().isEmpty() ||
        !(path.isEmpty() || path == QLatin1String("/")) || url.hasQuery() || url.hasFragment()) {
        choice.usable = false;
        // Only the scheme and host are safe to name; the rest may hold a password.
        choice.shown = url.isValid() && !url.host().isEmpty()
                           ? url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                          QUrl::RemoveQuery | QUrl::RemoveFragment)
                                 .toString()
                           : QStringLiteral("(ungültige Angabe)");
        return choice;
    }
    const auto port = static_cast<quint16>(url.port(defaultPort));
    // Percent escapes are undone for the login: a password written as "a%40b" reaches the proxy as
    // "a@b".
    choice.proxy = QNetworkProxy(type, url.host(), port, url.userName(QUrl::FullyDecoded),
                                 url.password(QUrl::FullyDecoded));
    QUrl shown;
    shown.setScheme(scheme);
    shown.setHost(url.host());
    shown.setPort(port);
    choice.shown = shown.toString();
    return choice;
}

bool bypassesProxy(const QString& host, const QString& noProxy)
{
    const QString name = host.toLower();
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (QString entry : noProxy.toLower().split(separators, Qt::SkipEmptyParts)) {
        if (entry == QLatin1String("*")) return true;
        if (entry.startsWith(QLatin1Char('['))) {  // [::1]:8080
            const auto close = entry.indexOf(QLatin1Char(']'));
            // For "[::1]:8080" the bracket closes at 4, so three characters from 1 give "::1".
            // Without a closing bracket the rest of the entry is taken.
            entry = entry.mid(1, close < 0 ? -1 : close - 1);
        } else if (entry.count(QLatin1Char(':')) == 1) {  // host:port; IPv6 has several colons
            entry.truncate(entry.indexOf(QLatin1Char(':')));
        }
        // "*.example.org" loses its star here and its dot on the next line, so all three spellings
        // of a suffix compare alike.
        if (entry.startsWith(QLatin1String("*."))) entry.remove(0, 1);
        if (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
        // Entries such as "." or ":80" are empty by now; an empty one would match an empty host or
        // one ending in a dot.
        if (entry.isEmpty()) continue;
        if (name == entry || name.endsWith(QLatin1Char('.') + entry)) return true;
    }
    return false;
}

std::optional<ProxyChoice> explicitProxy(const QUrl& target,
                                         const std::optional<QString>& configured,
                                         const EnvironmentLookup& environment)
{
    // A blank setting counts as not given and lets the environment decide.
    if (configured && !configured->trimmed().isEmpty())
        return parseProxyUrl(*configured, ProxyChoice::Origin::Configured);

    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const QString value = environment(name).trimmed();
        if (value.isEmpty()) continue;
        QString noProxy = environment("no_proxy");
        if (noProxy.trimmed().isEmpty()) noProxy = environment("NO_PROXY");
        // An engaged, default-made choice means "direct, and decided". Returning nullopt instead
        // would send chooseProxy on to the desktop's settings.
        if (bypassesProxy(target.host(), noProxy)) return ProxyChoice{};
        return parseProxyUrl(value, ProxyChoice::Origin::Environment);
    }
    return std::nullopt;
}

ProxyChoice systemProxy(const QUrl& target)
{
    // wss is TLS over TCP: ask as a tunnel to an https endpoint would be asked.
    QUrl query = target;
    query.setScheme(QStringLiteral("https"));
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(query));
    // The first entry is the desktop's answer; later ones are fallbacks
    // (often "direct"), which are not taken behind the admin's back.
    if (proxies.isEmpty()) return {};
    const QNetworkProxy& proxy = proxies.first();
    if (proxy.type() != QNetworkProxy::HttpProxy && proxy.type() != QNetworkProxy::Socks5Proxy)
        return {};  // NoProxy / DefaultProxy: the desktop says direct
    ProxyChoice choice;
    choice.origin = ProxyChoice::Origin::System;
    choice.proxy = proxy;
    QUrl shown;
    shown.setScheme(proxy.type() == QNetworkProxy::HttpProxy ? QStringLiteral("http")
                                                             : QStringLiteral("socks5"));
    shown.setHost(proxy.hostName());
    shown.setPort(proxy.port());
    choice.shown = shown.toString();
    return choice;
}

ProxyChoice chooseProxy(const QUrl& target, const std::optional<QString>& configured,
                        const EnvironmentLookup& environment, bool useSystemSettings)
{
    // An unusable choice is returned here too, so a broken setting never falls through to the
    // desktop's proxy.
    if (auto choice = explicitProxy(target, configured, environment)) return *choice;
    if (useSystemSettings) return systemProxy(target);
    return {};
}
