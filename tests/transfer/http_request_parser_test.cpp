/*
 * Tests the request parser and the response writer on plain byte arrays, without a socket. The
 * parser is fed slices of a request and answers each with a status: it stops once at the end of
 * the headers, goes on to the body when fed again, and ends in complete or failed, where a failure
 * carries the HTTP status to answer with. The helpers build chunked bodies and drive the parser
 * through that stop. The later tests cover the choice of gzip and the exact bytes of a response's
 * head and body.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>

#include "https_test_client.h"
#include "transfer/http_message.h"
#include "transfer/http_request_parser.h"

using namespace korvis;
using namespace korvis::testing;

namespace {

using Status = HttpRequestParser::Status;

// Chunks in the chunked transfer coding, with the size line in hexadecimal: chunks(1, 60) is "3c",
// a line break, 60 times 'x' and a line break. The closing chunk is left out, so the body stays
// open and more chunks can follow.
QByteArray chunks(qsizetype chunkCount, qsizetype chunkBytes)
{
    const QByteArray chunk =
        QByteArray::number(chunkBytes, 16) + "\r\n" + QByteArray(chunkBytes, 'x') + "\r\n";
    return chunk.repeated(chunkCount);
}

// A complete chunked body: the zero-sized chunk ends the data and the empty line after it ends the
// trailers.
QByteArray chunkedBody(qsizetype chunkCount, qsizetype chunkBytes)
{
    return chunks(chunkCount, chunkBytes) + "0\r\n\r\n";
}

// Feeds everything, going on past the header block the way the server does when the body is
// wanted, `piece` bytes at a time.
Status feedAll(HttpRequestParser &parser, const QByteArray &bytes, qsizetype piece)
{
    // Also the result for empty input, which never enters the loop.
    Status status = Status::needMore;
    for (qsizetype offset = 0; offset < bytes.size(); offset += piece) {
        // The last piece may be shorter; sliced() requires the range to lie inside the array.
        const qsizetype length = qMin(piece, bytes.size() - offset);
        status = parser.feed(QByteArrayView(bytes).sliced(offset, length));
        // headersComplete is a pause, not an end. An empty feed makes the parser go on with the
        // bytes of this slice that it held back, so nothing is passed to it twice.
        while (status == Status::headersComplete)
            status = parser.feed({});
        // complete and failed are both final here, so the remaining slices are not fed.
        if (status != Status::needMore)
            break;
    }
    return status;
}

// The cases below fill this by position, so the order of the fields matters. The defaults let a
// case that does not complete stop after its status or failure code.
struct ParseCase
{
    const char *name;
    QByteArray bytes;
    Status status;
    // Compared for successful and unfinished requests too, where it has to be 0.
    int failureStatus = 0;
    QByteArray method = {};

    // Names the case in test listings, which would otherwise show the struct's bytes.
    void PrintTo(const ParseCase &parseCase, std::ostream *out) { *out << parseCase.name; }

    QByteArray path = {};
    QByteArray body = {};
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ParseCase &parseCase, std::ostream *stream)
{
    *stream << parseCase.name;
}

class ParseTest : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(ParseTest, ReadsTheRequestWhateverTheSlicing)
{
    const ParseCase &parseCase = GetParam();
    // Whole, in odd pieces, and byte by byte: the outcome must not depend on how TLS records
    // happen to cut the stream.
    for (const qsizetype piece : {parseCase.bytes.size() + 1, qsizetype(7), qsizetype(1)}) {
        SCOPED_TRACE(piece);
        HttpRequestParser parser;
        EXPECT_EQ(feedAll(parser, parseCase.bytes, piece), parseCase.status);
        EXPECT_EQ(parser.failureStatus(), parseCase.failureStatus);
        // A request that failed or is unfinished has no agreed content, so its parts are compared
        // only on completion.
        if (parseCase.status != Status::complete)
            continue;
        EXPECT_EQ(parser.request().method, parseCase.method);
        EXPECT_EQ(parser.request().path, parseCase.path);
        EXPECT_EQ(parser.request().body, parseCase.body);
    }
}

// 17 KiB, enough to take a single header value or request target past the default limit, which is
// reported as 431.
const QByteArray longValue(17 * 1024, 'a');

// The two cases of too large a body reach 413 by different ways. A Content-Length of 1048577 is
// one byte over 1 MiB and is refused although just two body bytes follow; the chunked body
// announces no total, and its 17 chunks of 64 KiB add up to 1088 KiB. In the chunked case that
// succeeds, pieces of 3 and 4 bytes join to {"a":1}, and the trailer does not become part of the
// body.
INSTANTIATE_TEST_SUITE_P(
    HttpRequests, ParseTest,
    ::testing::Values(
        ParseCase{"get", "GET /v1/bundle HTTP/1.1\r\nHost: x\r\n\r\n", Status::complete, 0, "GET",
                  "/v1/bundle"},
        ParseCase{"queryStringLeftOutOfPath", "GET /v1/bundle?x=1&y HTTP/1.1\r\n\r\n",
                  Status::complete, 0, "GET", "/v1/bundle"},
        ParseCase{"absoluteTarget", "GET https://10.0.0.5:8443/v1/bundle?x HTTP/1.1\r\n\r\n",
                  Status::complete, 0, "GET", "/v1/bundle"},
        ParseCase{"http10", "HEAD /v1/bundle HTTP/1.0\r\n\r\n", Status::complete, 0, "HEAD",
                  "/v1/bundle"},
        ParseCase{"lengthBody",
                  "POST /v1/result HTTP/1.1\r\nContent-Length: 14\r\n\r\n{\"imported\":1}",
                  Status::complete, 0, "POST", "/v1/result", "{\"imported\":1}"},
        ParseCase{"chunkedBody",
                  "POST /v1/result HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                  "3\r\n{\"a\r\n4\r\n\":1}\r\n0\r\nX-Trailer: t\r\n\r\n",
                  Status::complete, 0, "POST", "/v1/result", "{\"a\":1}"},
        ParseCase{"bytesAfterTheRequestIgnored", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n",
                  Status::complete, 0, "GET", "/a"},
        ParseCase{"unfinishedHeaders", "GET /v1/bundle HTTP/1.1\r\nHost: x\r\n", Status::needMore},
        ParseCase{"unfinishedBody", "POST /v1/result HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}",
                  Status::needMore},
        ParseCase{"notHttp", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", Status::failed, 400},
        ParseCase{"headerWithoutColon", "GET / HTTP/1.1\r\nNoColon\r\n\r\n", Status::failed, 400},
        ParseCase{"badVersion", "GET / HTTP/9\r\n\r\n", Status::failed, 400},
        ParseCase{"badContentLength", "POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n",
                  Status::failed, 400},
        ParseCase{"longHeader", "GET / HTTP/1.1\r\nX-Long: " + longValue + "\r\n\r\n",
                  Status::failed, 431},
        ParseCase{"manySmallHeaders",
                  "GET / HTTP/1.1\r\n" + QByteArray("a: b\r\n").repeated(3000) + "\r\n",
                  Status::failed, 431},
        ParseCase{"longTarget", "GET /" + longValue + " HTTP/1.1\r\n\r\n", Status::failed, 431},
        ParseCase{"declaredBodyOverLimit",
                  "POST /v1/result HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n{}", Status::failed,
                  413},
        ParseCase{"chunkedBodyOverLimit",
                  "POST /v1/result HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                      + chunkedBody(17, 64 * 1024),
                  Status::failed, 413}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

// Lets a server decide on the headers alone, for example on the Authorization values, before it
// takes in a body.
TEST(HttpRequestParserTest, StopsAfterTheHeadersBeforeKeepingAnyBody)
{
    HttpRequestParser parser;
    ASSERT_EQ(parser.feed("POST /v1/result HTTP/1.1\r\nAuthorization: Bearer x  \r\n"
                          "authorization: second\r\nExpect: 100-continue\r\n"
                          "Content-Length: 5\r\n\r\n[1,"),
              Status::headersComplete);
    // "[1," arrived in the same feed as the headers but is not in the body yet.
    EXPECT_TRUE(parser.request().body.isEmpty());
    // Both values are kept, trailing white space gone, names compared without case.
    EXPECT_EQ(parser.request().headerValues("AUTHORIZATION"),
              QList<QByteArray>({"Bearer x", "second"}));
    EXPECT_TRUE(parser.expectsContinue());

    // The bytes that came with the headers are read once the body is asked for.
    EXPECT_EQ(parser.feed({}), Status::needMore);
    // Three bytes held back and these two make up the declared length of 5.
    EXPECT_EQ(parser.feed("2]"), Status::complete);
    EXPECT_EQ(parser.request().body, "[1,2]");
}

TEST(HttpRequestParserTest, KeepsNoMoreBodyThanTheLimit)
{
    // The second limit is the one on the body: 100 bytes.
    HttpRequestParser parser(HttpLimits{1024, 100});
    const QByteArray head = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    ASSERT_EQ(parser.feed(head), Status::headersComplete);
    EXPECT_EQ(parser.feed(chunks(1, 60)), Status::needMore);
    // The first chunk's 60 bytes fit; another 60 would make 120, so this feed fails.
    EXPECT_EQ(parser.feed(chunks(1, 60)), Status::failed);
    EXPECT_EQ(parser.failureStatus(), 413);
    // The limit also holds for what is kept after the failure, so an endless body cannot fill
    // memory.
    EXPECT_LE(parser.request().body.size(), 100);
    // A failed parser stays failed.
    EXPECT_EQ(parser.feed("0\r\n\r\n"), Status::failed);
}

struct GzipCase
{
    const char *acceptEncoding;
    bool accepted;
};

TEST(HttpMessageTest, AcceptsGzipOnlyWhenTheClientDoes)
{
    // Names are compared as whole tokens without case, and white space around them is ignored, so
    // "x-gzipped" does not count. A quality of zero, however many decimals it has, means the
    // client refuses that coding.
    const GzipCase cases[] = {
        {"gzip", true},         {"GZIP", true},      {"deflate, gzip;q=0.5", true},
        {" br , gzip ", true},  {"gzip;q=0", false}, {"gzip; q=0.000", false},
        {"deflate, br", false}, {"identity", false}, {"x-gzipped", false},
    };
    for (const GzipCase &gzipCase : cases) {
        HttpRequest request;
        request.headers.append(HttpHeader{"Accept-Encoding", gzipCase.acceptEncoding});
        EXPECT_EQ(acceptsGzip(request), gzipCase.accepted) << gzipCase.acceptEncoding;
    }
    // Without an Accept-Encoding header the answer goes out uncompressed.
    EXPECT_FALSE(acceptsGzip(HttpRequest{}));
}

// The bundle's gzip form is made once, off the event loop; answering a fetch only sends it.
TEST(HttpMessageTest, SendsTheGzipFormMadeAheadAndCompressesOnlyWithoutOne)
{
    // "made ahead" is not gzip data, so finding it unchanged in the body shows that the prepared
    // form was sent as it is. Its 10 bytes are also what Content-Length has to count, not the 7 of
    // the plain body.
    const HttpResponse madeAhead{200, "application/json", "{\"a\":1}", "made ahead"};
    const WireResponse sent = wireResponse(madeAhead, true);
    EXPECT_EQ(sent.body, "made ahead");
    EXPECT_TRUE(sent.head.contains("Content-Encoding: gzip\r\nContent-Length: 10\r\n"));
    EXPECT_EQ(wireResponse(madeAhead, false).body, "{\"a\":1}");

    // With no prepared form the body is compressed on the spot. It is unpacked before the
    // comparison, since the compressed bytes may differ between zlib builds.
    const HttpResponse plain{200, "application/json", "{\"a\":1}"};
    EXPECT_EQ(gunzip(wireResponse(plain, true).body), "{\"a\":1}");
    EXPECT_EQ(serializeResponse(madeAhead, true), sent.head + sent.body);
}

// A 204 has no Content-Length at all, while a 401 with an empty body says 0, so the client need
// not wait for one. The gzip flag is set for both, yet an empty body gets no Content-Encoding.
TEST(HttpMessageTest, WritesFramingThatClosesTheConnection)
{
    EXPECT_EQ(serializeResponse(HttpResponse{204, {}, {}}, true),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(serializeResponse(HttpResponse{401, {}, {}}, true),
              "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(serializeResponse(HttpResponse{200, "text/plain", "hi"}, false),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
              "Connection: close\r\n\r\nhi");
}

} // namespace
