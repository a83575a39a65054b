// The chat relay's first reading of the service's stream with the XMPP library's own XML parser, on its own: the XML
// that parser refuses, and the work the library would do for a stanza (elements, attributes, pieces of text and the
// bytes walked to join them, namespace names), each counted afresh for every stanza, with small bounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/im/StreamParseCheck.h"
#include "platform/sdk/im/XmppStanzas.h"

// Named, so that its helpers stand apart from the scanner test's in a unity build.
namespace parsecheck {

using sdk::im::StreamParseCheck;
using Verdict = StreamParseCheck::Verdict;

// 4 elements a stanza, 3 attributes an element, 6 pieces of text and 40 bytes walked a stanza, namespaces of 40 bytes.
constexpr StreamParseCheck::Limits kLimits{4, 3, 6, 40, 40};
const std::string kHeader =
    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>";

const char* name(Verdict verdict) {
    switch (verdict) {
    case Verdict::Open: return "open";
    case Verdict::Unreadable: return "unreadable";
    case Verdict::TooManyElements: return "too many elements";
    case Verdict::TooManyAttributes: return "too many attributes";
    case Verdict::TooMuchText: return "too much text";
    case Verdict::NamespaceTooLong: return "namespace too long";
    case Verdict::TooManyNames: return "too many names";
    case Verdict::TooDense: return "too dense";
    }
    return "?";
}

Verdict check(const std::string& stanzas) {
    StreamParseCheck parseCheck(kLimits);
    parseCheck.feed(kHeader + stanzas);
    return parseCheck.verdict();
}

struct Shape {
    const char* what;
    std::string stanzas; // after the stream's header
    Verdict verdict;
};

TEST(ImStreamParseCheckTest, RefusesWhatTheLibrarysParserRefusesAndStanzasPastTheLibrarysWork) {
    const std::vector<Shape> shapes = {
        {"stanzas as a service writes them",
         "<message to='a' id='1'><body>hi &amp; bye</body></message><iq type='get' id='2'/>", Verdict::Open},
        // Elements: the stanza itself counts.
        {"elements at the bound", "<m><a/><b/><c/></m>", Verdict::Open},
        {"an element past it", "<m><a/><b/><c/><d/></m>", Verdict::TooManyElements},
        {"nested past it", "<m><a><b><c><d/></c></b></a></m>", Verdict::TooManyElements},
        {"counts start again with each stanza", "<m><a/><b/><c/></m><m><a/><b/><c/></m>", Verdict::Open},
        // Attributes, namespace declarations among them.
        {"attributes at the bound", "<m a='1' b='2' c='3'/>", Verdict::Open},
        {"an attribute past it", "<m a='1' b='2' c='3' d='4'/>", Verdict::TooManyAttributes},
        {"a namespace declaration past it", "<m xmlns:p='urn:p' a='1' b='2' c='3'/>", Verdict::TooManyAttributes},
        {"declarations past it on a child", "<m><a xmlns='urn:a' xmlns:p='urn:p' xmlns:q='urn:q' p:b='1'/></m>",
         Verdict::TooManyAttributes},
        // Pieces of text: line breaks and references are pieces of their own.
        {"line breaks at the bound", "<m><a>\n\n\n</a><b>\n\n\n</b></m>", Verdict::Open},
        {"a line break past it", "<m><a>\n\n\n\n</a><b>\n\n\n</b></m>", Verdict::TooMuchText},
        {"references at the bound", "<m><a>&amp;&lt;&gt;</a><b>&quot;&apos;&#x41;</b></m>", Verdict::Open},
        {"a reference past it", "<m><a>&amp;&lt;&gt;&#65;</a><b>&quot;&apos;&#x41;</b></m>", Verdict::TooMuchText},
        {"text on both sides of a comment", "<m><a>x<!---->x<!---->x</a><b>x<!---->x<!---->x</b></m>",
         Verdict::Open},
        {"a comment splitting it once more", "<m><a>x<!---->x<!---->x<!---->x</a><b>x<!---->x<!---->x</b></m>",
         Verdict::TooMuchText},
        {"CDATA sections", "<m><![CDATA[x]]><![CDATA[y]]>\n</m>", Verdict::Open},
        {"text between stanzas costs nothing", "\n\n\n\n\n\n\n\n<m/>\n\n\n\n\n\n\n\n<m/>", Verdict::Open},
        // The bytes walked: each piece is appended to the element's text so far (10 bytes, then 11, 12, 13).
        {"a long text, then pieces within the bytes", "<m>xxxxxxxxxx\n\n\n</m>", Verdict::Open},
        {"a long text, then pieces past the bytes", "<m>xxxxxxxxxx\n\n\n\n</m>", Verdict::TooMuchText},
        {"an element's text ends where a child begins", "<m>xxxxxxxxxx\n\n<a/>xxxxxxxxxx\n</m>", Verdict::Open},
        // Namespace names.
        {"a namespace of the bound", "<m xmlns='" + std::string(40, 'u') + "'/>", Verdict::Open},
        {"a namespace past it", "<m xmlns='" + std::string(41, 'u') + "'/>", Verdict::NamespaceTooLong},
        {"a prefix's namespace past it", "<m xmlns:p='" + std::string(41, 'u') + "'/>", Verdict::NamespaceTooLong},
        // What the parser refuses.
        {"an undefined entity", "<m>&foo;</m>", Verdict::Unreadable},
        {"a reference to character 0", "<m>&#0;</m>", Verdict::Unreadable},
        {"a reference to a surrogate", "<m>&#xD800;</m>", Verdict::Unreadable},
        {"a reference past Unicode", "<m>&#x110000;</m>", Verdict::Unreadable},
        {"a bare ampersand", "<m>a & b</m>", Verdict::Unreadable},
        {"an undefined entity in an attribute", "<m a='&foo;'/>", Verdict::Unreadable},
        {"an overlong '/'", "<m>\xC0\xAF</m>", Verdict::Unreadable},
        {"a surrogate in UTF-8", "<m>\xED\xA0\x80</m>", Verdict::Unreadable},
        {"a code point past Unicode", "<m>\xF4\x90\x80\x80</m>", Verdict::Unreadable},
        {"UTF-8 cut short", "<m>\xE4\xBD</m>", Verdict::Unreadable},
        {"U+FFFE", "<m>\xEF\xBF\xBE</m>", Verdict::Unreadable},
        {"a control character", "<m>\x01</m>", Verdict::Unreadable},
        {"']]>' in text", "<m>a ]]> b</m>", Verdict::Unreadable},
        {"'--' in a comment", "<m><!-- a -- b --></m>", Verdict::Unreadable},
        {"an unbound prefix", "<p:m/>", Verdict::Unreadable},
        {"an end tag of another name", "<m><a></b></m>", Verdict::Unreadable},
        {"an attribute twice", "<m a='1' a='2'/>", Verdict::Unreadable},
        {"an attribute without a value", "<m a/>", Verdict::Unreadable},
        {"attributes without a space between", "<m a='1'b='2'/>", Verdict::Unreadable},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        EXPECT_STREQ(name(check(shape.stanzas)), name(shape.verdict));
    }
}

// What was refused stays refused, and the check reads nothing more; a new stream (the library opens one after TLS
// and after signing in) starts with a fresh parser and fresh counts.
TEST(ImStreamParseCheckTest, ARefusedStreamStaysRefusedAndANewStreamStartsAfresh) {
    StreamParseCheck parseCheck(kLimits);
    EXPECT_TRUE(parseCheck.feed(kHeader + "<m><a/><b/>"));
    EXPECT_TRUE(parseCheck.feed("<c/></m>"));
    EXPECT_FALSE(parseCheck.feed("<m>&foo;</m>"));
    EXPECT_EQ(parseCheck.verdict(), Verdict::Unreadable);
    EXPECT_FALSE(parseCheck.feed("<m/>"));

    parseCheck.restart();
    EXPECT_FALSE(parseCheck.failed());
    EXPECT_TRUE(parseCheck.feed(kHeader + "<m><a/><b/><c/></m>"));

    // A new stream in the middle of a stanza's counts: they start again with it.
    StreamParseCheck counting(kLimits);
    EXPECT_TRUE(counting.feed(kHeader + "<m><a/><b/><c/>"));
    counting.restart();
    EXPECT_TRUE(counting.feed(kHeader + "<m><a/><b/><c/></m>"));
}

// The parser keeps every element and attribute name it meets until the stream ends. Stanzas that each bring new
// names, every one within the stanza bounds, are refused once the names pass the stream's bound (as the program sets
// them); as many stanzas of the names a service keeps using are not, and a new stream starts from nothing.
TEST(ImStreamParseCheckTest, NewNamesStanzaAfterStanzaArePastTheStreamsBound) {
    using sdk::im::XmppStanzas;
    const StreamParseCheck::Limits limits{XmppStanzas::kMaxStanzaElements, XmppStanzas::kMaxElementAttributes,
                                          XmppStanzas::kMaxStanzaTextPieces, XmppStanzas::kMaxStanzaTextWork,
                                          XmppStanzas::kMaxNamespaceBytes, XmppStanzas::kMaxParserGrowth};
    // 200 children of 15 attributes, every name 64 bytes and, unless `reused`, new to the stream: about 200 KiB.
    constexpr int kChildren = 200;
    constexpr int kAttributes = 15;
    constexpr std::size_t kNameBytes = 64;
    const auto stanza = [&](int number, bool reused) {
        const auto nameOf = [&](int child, int attribute) {
            std::string name = "n" + std::to_string(reused ? 0 : number) + "_" + std::to_string(child) + "_" +
                               std::to_string(attribute);
            name.resize(kNameBytes, 'x');
            return name;
        };
        std::string xml = "<message>";
        for (int child = 0; child < kChildren; ++child) {
            xml += "<" + nameOf(child, kAttributes);
            for (int attribute = 0; attribute < kAttributes; ++attribute) xml += " " + nameOf(child, attribute) + "=''";
            xml += "/>";
        }
        return xml + "</message>";
    };
    const std::size_t namesPerStanza = kChildren * (kAttributes + 1) * kNameBytes;

    StreamParseCheck reusing(limits);
    ASSERT_TRUE(reusing.feed(kHeader));
    for (int number = 0; number < 200; ++number) ASSERT_TRUE(reusing.feed(stanza(number, true))) << number;

    StreamParseCheck fresh(limits);
    ASSERT_TRUE(fresh.feed(kHeader));
    int taken = 0;
    while (taken < 200 && fresh.feed(stanza(taken, false))) ++taken;
    EXPECT_EQ(fresh.verdict(), Verdict::TooManyNames);
    const std::size_t namesTaken = static_cast<std::size_t>(taken) * namesPerStanza;
    EXPECT_GT(namesTaken, XmppStanzas::kMaxParserGrowth / 4) << "refused after " << taken << " stanzas";
    EXPECT_LT(namesTaken, XmppStanzas::kMaxParserGrowth) << "what the parser keeps is at least the names";

    fresh.restart();
    EXPECT_TRUE(fresh.feed(kHeader + stanza(0, false))) << "a new stream counts from what the parser then holds";
}

std::string repeated(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

// The structure of a stanza an account sent against its size, as the program bounds it: packed with elements,
// attributes, line breaks or names in a long namespace, each within its own bound, such a stanza is refused, while
// the same parts spread over text are not; the stanzas the app meets (a message with its payload, markers and delay,
// a presence with its capabilities) stay inside, and what the service says itself (its features, a discovery answer
// of two hundred items) is not weighed so.
TEST(ImStreamParseCheckTest, AStanzaPackedWithStructureIsRefusedAndTheAppsOwnAreNot) {
    using sdk::im::XmppStanzas;
    const StreamParseCheck::Limits limits{XmppStanzas::kMaxStanzaElements, XmppStanzas::kMaxElementAttributes,
                                          XmppStanzas::kMaxStanzaTextPieces, XmppStanzas::kMaxStanzaTextWork,
                                          XmppStanzas::kMaxNamespaceBytes,  XmppStanzas::kMaxParserGrowth,
                                          XmppStanzas::kFreeStanzaStructure, XmppStanzas::kStanzaStructurePerByte};
    const std::string message = "<message type='chat' from='bob@kelvora.example/phone' id='m1'>";
    const std::string text(400, 't');
    const std::string attributes = " b1='' b2='' b3='' b4='' b5='' b6='' b7='' b8='' b9='' b10='' b11='' b12=''";
    const std::string space = "urn:" + std::string(116, 'u');
    std::string items;
    for (int i = 0; i < 200; ++i) {
        items += "<item jid='service" + std::to_string(i) + ".kelvora.example' name='Service " + std::to_string(i) +
                 "'/>";
    }
    const std::vector<Shape> shapes = {
        {"empty elements packed", message + repeated("<a/>", 200) + "</message>", Verdict::TooDense},
        {"the same over text", message + repeated("<a/>" + text, 200) + "</message>", Verdict::Open},
        {"the same from the service", "<message from='kelvora.example'>" + repeated("<a/>", 200) + "</message>",
         Verdict::Open},
        {"attributes packed", message + repeated("<a" + attributes + "/>", 20) + "</message>", Verdict::TooDense},
        {"the same over text", message + repeated("<a" + attributes + "/>" + text + text + text + text, 20) + "</message>",
         Verdict::Open},
        {"line breaks packed", message + "<body>" + repeated("\n", 3000) + "</body></message>", Verdict::TooDense},
        {"the same over text", message + "<body>" + repeated("\n" + std::string(40, 't'), 1000) + "</body></message>",
         Verdict::Open},
        {"names in a long namespace packed", message + "<x xmlns='" + space + "'>" + repeated("<a/>", 60) + "</x></message>",
         Verdict::TooDense},
        {"the same over text", message + "<x xmlns='" + space + "'>" + repeated("<a/>" + text, 60) + "</x></message>",
         Verdict::Open},
        {"a message of the app's",
         "<message type='chat' from='9@kelvora.example/agent' to='u1001@kelvora.example/kelvora' id='k123-45'>"
         "<body>您好，您的订单已发货。</body><payload xmlns='urn:kelvora:payload:0'>" +
             std::string(2000, 'p') +
             "</payload><markable xmlns='urn:xmpp:chat-markers:0'/><active "
             "xmlns='http://jabber.org/protocol/chatstates'/><store xmlns='urn:xmpp:hints'/><delay "
             "xmlns='urn:xmpp:delay' from='kelvora.example' stamp='2025-12-12T08:30:00Z'>Offline Storage</delay>"
             "</message>",
         Verdict::Open},
        {"the server's features",
         "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><required/></bind><session "
         "xmlns='urn:ietf:params:xml:ns:xmpp-session'><optional/></session><sm xmlns='urn:xmpp:sm:2'><optional/></sm>"
         "<sm xmlns='urn:xmpp:sm:3'><optional/></sm><csi xmlns='urn:xmpp:csi:0'/><ver "
         "xmlns='urn:xmpp:features:rosterver'/><c xmlns='http://jabber.org/protocol/caps' hash='sha-1' "
         "node='http://prosody.im' ver='ncFzc6vCHfWgIiUqIcpIeFQZiMU='/></stream:features>",
         Verdict::Open},
        {"a discovery answer of two hundred items",
         "<iq type='result' id='k1-7' from='kelvora.example' to='u1001@kelvora.example/kelvora'><query "
         "xmlns='http://jabber.org/protocol/disco#items'>" +
             items + "</query></iq>",
         Verdict::Open},
        {"a presence with its capabilities",
         "<presence from='9@kelvora.example/agent' to='u1001@kelvora.example'><show>chat</show><status>在线</status>"
         "<c xmlns='http://jabber.org/protocol/caps' hash='sha-1' node='http://prosody.im' "
         "ver='ncFzc6vCHfWgIiUqIcpIeFQZiMU='/></presence>",
         Verdict::Open},
    };
    for (const auto& shape : shapes) {
        StreamParseCheck parseCheck(limits);
        parseCheck.feed(kHeader + shape.stanzas);
        EXPECT_STREQ(name(parseCheck.verdict()), name(shape.verdict)) << shape.what;
    }
}


// A stanza is known by its namespace and its name, however its namespace was given (the default one, a prefix, the
// stream's own), and not by a child or a name alike.
TEST(ImStreamParseCheckTest, TellsTheLastStanzaByItsNamespaceAndName) {
    const std::string sasl = "urn:ietf:params:xml:ns:xmpp-sasl";
    struct Case {
        const char* what;
        std::string stanzas;
        bool isSaslFailure;
    };
    const std::vector<Case> cases = {
        {"default namespace", "<failure xmlns='" + sasl + "'><not-authorized/></failure>", true},
        {"prefixed", "<s:failure xmlns:s='" + sasl + "'/>", true},
        {"after another stanza", "<iq type='result' id='1'/><failure xmlns='" + sasl + "'/>", true},
        {"the stream's namespace", "<failure/>", false},
        {"another namespace", "<failure xmlns='urn:xmpp:sm:3'/>", false},
        {"a namespace that begins alike", "<failure xmlns='" + sasl + "x'/>", false},
        {"a name that ends alike", "<xfailure xmlns='" + sasl + "'/>", false},
        {"a child only", "<message><failure xmlns='" + sasl + "'/></message>", false},
        {"a stanza after it", "<failure xmlns='" + sasl + "'/><iq type='result' id='1'/>", false},
        {"nothing yet", "", false},
    };
    for (const auto& c : cases) {
        StreamParseCheck parseCheck(kLimits);
        ASSERT_TRUE(parseCheck.feed(kHeader + c.stanzas)) << c.what;
        EXPECT_EQ(parseCheck.lastStanzaIs(sasl, "failure"), c.isSaslFailure) << c.what;
    }
    StreamParseCheck restarted(kLimits);
    ASSERT_TRUE(restarted.feed(kHeader + "<failure xmlns='" + sasl + "'/>"));
    restarted.restart();
    EXPECT_FALSE(restarted.lastStanzaIs(sasl, "failure")) << "a new stream has no stanza yet";
}

} // namespace parsecheck
