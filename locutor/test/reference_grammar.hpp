#pragma once
// A rule-by-rule transcription of the URI grammar, used as the oracle for the library's
// productions (same names as locutor::grammar).
#include "locutor/uri/grammar.hpp"

namespace locutor::reference {

UriParser<String> componentChar(const String& extras);
const UriParser<String>& regNameChar();
const UriParser<String>& pchar();
const UriParser<String>& pctEncoded();
const UriParser<String>& segment();
const UriParser<String>& pathAbempty();
const UriParser<String>& pathAbsolute();
const UriParser<String>& pathNoscheme();
const UriParser<String>& pathRootless();
const UriParser<String>& query();
const UriParser<String>& fragment();
const UriParser<String>& decOctet();
const UriParser<String>& ipv4address();
const UriParser<String>& h16();
const UriParser<String>& h16Colon();
const UriParser<String>& ls32();
const UriParser<String>& ipv6Prefix(int n);
const UriParser<String>& ipv6address();
const UriParser<String>& zoneID();
const UriParser<String>& ipv6addrz();
const UriParser<String>& ipvFuture();
const UriParser<String>& ipLiteral();
const UriParser<String>& regName();
const UriParser<String>& host();
const UriParser<String>& port();
const UriParser<URIAuth>& authority();
const UriParser<String>& scheme();
const UriParser<URI>& uri();
const UriParser<URI>& absoluteURI();
const UriParser<URI>& relativeRef();
const UriParser<URI>& uriReference();

}  // namespace locutor::reference
