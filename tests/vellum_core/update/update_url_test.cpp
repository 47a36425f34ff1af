// URL rules of the update client: splitting and the client's address, each refusal's reason (user
// information named as such), origins, loopback hosts, redirect targets and the check of a
// configured server origin.
#include <gtest/gtest.h>

#include "update/update_url.h"

using namespace vellum_core;

TEST(UpdateUrl, SplitsSchemeHostPortAndPathAsTheClientConnects) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
    const char* address;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/x", "http", "127.0.0.1", 8080, "/x", "http://127.0.0.1:8080"},
      {"https://updates.example:443/a/b", "https", "updates.example", 443, "/a/b", "https://updates.example"},
      {"https://updates.example", "https", "updates.example", 443, "", "https://updates.example"},
      {"updates.example:8443/x", "https", "updates.example", 8443, "/x", "https://updates.example:8443"},
      {"updates.example/x", "https", "updates.example", 443, "/x", "https://updates.example"},
      {"HTTP://h/x", "https", "HTTP", 0, "", ""},  // the prefix test is case-sensitive: ":" then "//h" is no port
      {"http://[::1]:9000/m", "http", "[::1]", 9000, "/m", "http://[::1]:9000"},
      {"http://h:80/p", "http", "h", 80, "/p", "http://h"},
  };
  for (const Case& c : cases) {
    UpdateUrl url;
    std::string error;
    const bool ok = SplitUpdateUrl(c.url, url, &error);
    if (c.port == 0) {
      EXPECT_FALSE(ok) << c.url;
      EXPECT_EQ(error, "URL port is not a decimal number from 1 to 65535") << c.url;
      continue;
    }
    ASSERT_TRUE(ok) << c.url << ": " << error;
    EXPECT_EQ(url.scheme, c.scheme) << c.url;
    EXPECT_EQ(url.host, c.host) << c.url;
    EXPECT_EQ(url.port, c.port) << c.url;
    EXPECT_EQ(url.path, c.path) << c.url;
    EXPECT_EQ(ClientAddress(url), c.address) << c.url;
  }
}

TEST(UpdateUrl, RefusesMalformedUrlsSayingWhatIsWrong) {
  const std::string port = "URL port is not a decimal number from 1 to 65535";
  const std::string user = "URL must not carry user information (user@ or user:password@)";
  const std::pair<const char*, std::string> refused[] = {
      {"https://:443/x", "URL has no host"},
      {"https:///x", "URL has no host"},
      {"http://h:/x", port},
      {"http://h:99999/x", port},
      {"http://h:8o/x", port},
      {"https://user:pw@h/x", user},
      {"https://user@h/x", user},
      {"https://user:pw@h:8443", user},
      {"https://user:pw@[::1]:8443/x", user},
      {"https://h/a b", "URL contains a blank or control character"},
      {"https://h/a\r\nX-Injected: 1", "URL contains a blank or control character"},
      {"http://[::1/x", "URL has an unterminated IPv6 address"},
  };
  for (const auto& [text, expected] : refused) {
    UpdateUrl url;
    std::string error;
    EXPECT_FALSE(SplitUpdateUrl(text, url, &error)) << text;
    EXPECT_EQ(error, expected) << text;
  }
}

TEST(UpdateUrl, OriginsCompareSchemeHostAndPort) {
  UpdateUrl a, b, c, d;
  ASSERT_TRUE(SplitUpdateUrl("https://Updates.Example/api", a, nullptr));
  ASSERT_TRUE(SplitUpdateUrl("https://updates.example:443/other", b, nullptr));
  ASSERT_TRUE(SplitUpdateUrl("https://updates.example:8443/api", c, nullptr));
  ASSERT_TRUE(SplitUpdateUrl("http://updates.example:443/api", d, nullptr));
  EXPECT_EQ(UrlOrigin(a), UrlOrigin(b));
  EXPECT_NE(UrlOrigin(a), UrlOrigin(c));
  EXPECT_NE(UrlOrigin(a), UrlOrigin(d));
}

TEST(UpdateUrl, LoopbackHosts) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.8.9.10", "::1", "[::1]"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"128.0.0.1", "10.0.0.1", "localhost.example", "::2", "[::ffff:8.8.8.8]", "example.com"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(UpdateUrl, ResolvesRedirectLocations) {
  UpdateUrl from;
  ASSERT_TRUE(SplitUpdateUrl("https://cdn.example:8443/api/db/manifest/projectors.manifest", from, nullptr));
  struct Case {
    const char* location;
    const char* expected;  // client address + path
  };
  const Case cases[] = {
      {"https://other.example/x", "https://other.example/x"},
      {"http://127.0.0.1:81/y", "http://127.0.0.1:81/y"},
      {"//mirror.example/z", "https://mirror.example/z"},
      {"/moved/file", "https://cdn.example:8443/moved/file"},
      {"next.manifest", "https://cdn.example:8443/api/db/manifest/next.manifest"},
  };
  for (const Case& c : cases) {
    UpdateUrl to;
    ASSERT_TRUE(ResolveRedirect(from, c.location, to, nullptr)) << c.location;
    EXPECT_EQ(ClientAddress(to) + to.path, c.expected) << c.location;
  }
  UpdateUrl to;
  EXPECT_FALSE(ResolveRedirect(from, "https://h/a b", to, nullptr));
}

TEST(UpdateUrl, ServerOriginMustBeHttpsOrLoopbackHttpWithoutPath) {
  const char* const kNoHost = "the update server has no host (name one, as in https://updates.example.net)";
  for (const char* origin : {"https://updates.example", "https://updates.example:8443", "http://127.0.0.1:8080",
                             "http://localhost", "https://[::1]:8443", "https://h"})
    EXPECT_TRUE(IsValidServerOrigin(origin, nullptr)) << origin;
  const std::pair<const char*, const char*> refused[] = {
      {"http://updates.example", "the update server must use https (plain http is accepted for loopback addresses only)"},
      {"updates.example", "the update server must be an https origin"},
      {"ftp://updates.example", "the update server must be an https origin"},
      {"https://updates.example/api", "the update server must be an origin without a path"},
      {"https://updates.example:0", "the update server is not a valid origin: URL port is not a decimal number from 1 to 65535"},
      {"https://user:pw@updates.example",
       "the update server is not a valid origin: URL must not carry user information (user@ or user:password@)"},
      // A scheme with no host, also as the setting reads once its trailing slashes are dropped.
      {"https://", kNoHost},
      {"https:", kNoHost},
      {"http://", kNoHost},
      {"https://:443", kNoHost},
      {"https:///api", kNoHost},
      {"https://[]:8443", kNoHost},
  };
  for (const auto& [origin, text] : refused) {
    std::string error;
    EXPECT_FALSE(IsValidServerOrigin(origin, &error)) << origin;
    EXPECT_EQ(error, text) << origin;
  }
}
