// Where --influx URL writes and with which credentials.
//
// InfluxDB 1.x: http://HOST:8086/db/NAME (optionally http://USER@HOST…/db/NAME)
// writes to /write?db=NAME&precision=ns, the password from INFLUX_PASSWORD.
// InfluxDB 2.x: http://HOST:8086/org/ORG/bucket/BUCKET writes to
// /api/v2/write?org=ORG&bucket=BUCKET&precision=ns with the token from
// INFLUX_TOKEN. Without the variable the secret is read from the file
// $XDG_CONFIG_HOME/corvane/influx-secrets (default ~/.config/corvane/), lines
// "password=…" and "token=…", which must be readable by its owner only.
// Secrets are never taken from the command line: a password in the URL is
// refused, since every user of the machine sees a command line.
#pragma once

#include <optional>
#include <string>

namespace corvane {

struct InfluxTarget {
  std::string writeUrl;  // with db or org and bucket, and precision=ns
  std::string place;     // "host:port/db/NAME": the outbox folder's name comes from it
  std::string user;      // 1.x, empty: no authentication
  std::string password;  // 1.x
  std::string token;     // 2.x: sent as "Authorization: Token …"
  // Bodies go gzipped except to a server on this machine (localhost,
  // 127.0.0.0/8, [::1]): there is no link to spare, and packing and
  // unpacking would only take CPU time from the same cores.
  bool gzip = true;
};

// The target of `url` with its secrets; nothing and `error` when the URL is
// not one of the forms or a secret is missing or unsafe.
std::optional<InfluxTarget> ResolveInfluxTarget(const std::string& url, std::string& error);

// $XDG_CONFIG_HOME/corvane/influx-secrets, or ~/.config/corvane/influx-secrets.
std::string InfluxSecretsPath();

}  // namespace corvane
