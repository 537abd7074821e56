// Identifiers, variants and safe arrays.
#include "platform/automation/AutoObject.h"
#include "platform/automation/SafeArray.h"

#include "tests/platform/automation/ComErrorExpect.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

using namespace ole;

namespace {

TEST(Guid, ParsesAndPrintsInUpperCase) {
    // Lower-case text is parsed, and it prints back in upper case; parsing the printed text gives
    // the same GUID.
    Guid g = Guid::Parse("{d8172c2c-6296-11d1-bc6b-080036d10b03}");
    EXPECT_EQ(0xD8172C2Cu, g.Data1);
    EXPECT_EQ(0x6296, g.Data2);
    EXPECT_EQ(0x11D1, g.Data3);
    EXPECT_EQ(0xBC, g.Data4[0]);
    EXPECT_EQ(0x03, g.Data4[7]);
    EXPECT_EQ("{D8172C2C-6296-11D1-BC6B-080036D10B03}", g.ToString());
    EXPECT_EQ(g, Guid::Parse(g.ToString()));
    // Parsing also works at compile time, checked here against the IUnknown id.
    static_assert(Guid("{00000000-0000-0000-C000-000000000046}") == IUnknown::IID);
    Guid a = Guid::Create(), b = Guid::Create();
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Guid::Parse(a.ToString()));
}

TEST(Guid, MalformedTextIsAClearError) {
    const char* bad[] = {
        "",
        "D8172C2C-6296-11D1-BC6B-080036D10B03",    // no braces
        "{D8172C2C-6296-11D1-BC6B-080036D10B0}",   // short
        "{D8172C2C-6296-11D1-BC6B-080036D10B033}", // long
        "{D8172C2C-6296-11D1-BC6B-080036D10BG3}",  // not hex
        "{D8172C2C+6296-11D1-BC6B-080036D10B03}",  // wrong separator
        "{D8172C2C-6296-11D1BC6B--080036D10B03}",  // separator misplaced
    };
    // Each bad text makes TryParse return false, and makes Parse throw CO_E_CLASSSTRING quoting
    // the text in single quotes.
    for (const char* text : bad) {
        Guid g;
        EXPECT_FALSE(Guid::TryParse(text, g)) << text;
        std::string msg = FailureText(CO_E_CLASSSTRING, [&] { Guid::Parse(text); });
        EXPECT_NE(std::string::npos, msg.find(std::string("'") + text + "'")) << msg;
    }
}

TEST(Variant, KindsAtTheBoundary) {
    EXPECT_EQ(VT_BOOL, Variant(true).Type());
    // Automation true is -1 when read as an integer.
    EXPECT_EQ(-1, Variant(true).ToInt()); // automation true
    EXPECT_EQ(0, Variant(false).ToInt());
    EXPECT_EQ(VT_I4, Variant(5).Type());
    EXPECT_EQ(VT_I2, Variant(std::int16_t(5)).Type());
    EXPECT_EQ(VT_UI1, Variant(std::uint8_t(5)).Type());
    EXPECT_EQ(VT_R8, Variant(2.5).Type());
    EXPECT_EQ(VT_BSTR, Variant("abc").Type());
    EXPECT_EQ(VT_BSTR, Variant(std::string("abc")).Type());
    EXPECT_EQ(VT_CY, Variant(Currency::FromDouble(8.25)).Type());
    EXPECT_EQ(VT_DATE, Variant(Date{45000.5}).Type());
    EXPECT_EQ(VT_DISPATCH, Variant(Nothing).Type());
    EXPECT_TRUE(Variant(Missing).IsMissing());
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, Variant(Missing).ToError());
    EXPECT_TRUE(Variant::Null().IsNull());
    // A size_t that fits becomes VT_I4, while 5 000 000 000 does not fit and fails with
    // DISP_E_OVERFLOW.
    EXPECT_EQ(VT_I4, Variant(size_t(7)).Type());
    FailureText(DISP_E_OVERFLOW, [] { Variant v(5'000'000'000LL); });
}

TEST(Variant, CurrencyKeepsFourDecimals) {
    // Currency is scaled by 10000: 8.25 gives 82500, and 0.00025 gives 2.5, which rounds to 3.
    // Likewise 12.34567 reads back as 12.3457.
    EXPECT_EQ(82500, Currency::FromDouble(8.25).Scaled);
    EXPECT_EQ(3, Currency::FromDouble(0.00025).Scaled); // rounded, not cut
    EXPECT_DOUBLE_EQ(12.3457, Variant(12.34567).ToCurrency().ToDouble());
    EXPECT_EQ(8, Variant(Currency::FromDouble(8)).ToInt());
    FailureText(DISP_E_OVERFLOW, [] { Currency::FromDouble(1e300); });
}

// Strict readers: what each accepts and what it refuses.
TEST(Variant, StrictReadersRefuseWrongKindsAndNull) {
    struct Case {
        Variant value;
        bool text, integer, number, boolean;
    };
    // Only strings read as text. Integers read as anything except text, and 2.0 reads as an
    // integer but 2.5 and currency do not. Booleans read as integers but not as doubles, and
    // doubles do not read as booleans.
    const Case cases[] = {
        {Variant("12"), true, false, false, false},
        {Variant(12), false, true, true, true},
        {Variant(std::int16_t(-3)), false, true, true, true},
        {Variant(true), false, true, false, true},
        {Variant(2.0), false, true, true, false},
        {Variant(2.5), false, false, true, false},
        {Variant(Currency::FromDouble(1.5)), false, false, true, false},
        {Variant(), false, false, false, false},
        {Variant::Null(), false, false, false, false},
        {Variant(Missing), false, false, false, false},
        {Variant(Nothing), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.Describe());
        auto accepts = [](auto&& read) {
            try {
                read();
                return true;
            } catch (const ComError& e) {
                EXPECT_EQ(DISP_E_TYPEMISMATCH, e.Code());
                EXPECT_NE(std::string::npos, std::string(e.what()).find("Type mismatch"));
                return false;
            }
        };
        EXPECT_EQ(c.text, accepts([&] { c.value.ToText(); }));
        EXPECT_EQ(c.integer, accepts([&] { c.value.ToInt(); }));
        EXPECT_EQ(c.number, accepts([&] { c.value.ToDouble(); }));
        EXPECT_EQ(c.boolean, accepts([&] { c.value.ToBool(); }));
        // No value here, not even Nothing, reads as a dispatch.
        EXPECT_FALSE(accepts([&] { c.value.ToDispatch(); }));
    }
    std::string msg = FailureText(DISP_E_TYPEMISMATCH, [] { Variant::Null().ToText(); });
    EXPECT_EQ("Type mismatch: Null cannot be read as text", msg);
}

TEST(Variant, ByReferenceReadsAndWritesThrough) {
    Variant target = 0;
    Variant ref = ByRef(target);
    EXPECT_TRUE(ref.IsByRef());
    EXPECT_EQ(VT_I4, ref.ValueType());
    // Writing through the reference changes the target variable itself, including its kind.
    ref.Target() = "changed";
    EXPECT_EQ("changed", target.ToText());
    EXPECT_EQ("changed", ref.ToText());
    // A reference to a reference still points at the original variable, so writing 3 through it
    // changes target.
    Variant refOfRef = ByRef(ref); // still points at the variable
    refOfRef.Target() = 3;
    EXPECT_EQ(3, target.ToInt());
}

TEST(Variant, CopiesOwnTheirArrayAndObject) {
    struct Dummy : AutoObject {
        Dummy() : AutoObject(Table()) {}
        static const MemberTable& Table() {
            static const Members<Dummy> t{};
            return t;
        }
    };
    ComPtr<Dummy> d = Make<Dummy>();
    Variant a(d);
    // Make holds one reference and the variant a second. Copying the variant adds a third, and the
    // copy's end drops it again.
    EXPECT_EQ(2u, d->RefCount());
    {
        Variant b = a;
        EXPECT_EQ(3u, d->RefCount());
        EXPECT_TRUE(SameObject(b.ToUnknown().Get(), d.Get()));
    }
    EXPECT_EQ(2u, d->RefCount());

    // Copying an array variant copies the array: a write into the copy leaves the original's byte
    // at 0.
    Variant arr(SafeArray::Bytes(2));
    Variant copy = arr;
    copy.Array().PutByte(0, 9);
    EXPECT_EQ(0, arr.Array().GetByte(0));
    EXPECT_EQ(VT_ARRAY | VT_UI1, arr.Type());
}

TEST(SafeArray, BoundsRedimAndLocks) {
    // Four bytes with lower bound 1, so valid indexes are 1 to 4.
    SafeArray bytes = SafeArray::Bytes(4, 1);
    EXPECT_EQ(1, bytes.LBound());
    EXPECT_EQ(4, bytes.UBound());
    bytes.PutByte(4, 0xAB);
    // Growing to 8 keeps byte 4 and zero-fills the new indexes up to 8.
    bytes.Redim(8); // grows and keeps
    EXPECT_EQ(0xAB, bytes.GetByte(4));
    EXPECT_EQ(0, bytes.GetByte(8));
    {
        SafeArrayLock lock(bytes);
        static_cast<std::uint8_t*>(lock.Data())[0] = 7;
        EXPECT_EQ(1, bytes.LockCount());
        // Redim fails with DISP_E_ARRAYISLOCKED while locked, and the count stays 8.
        std::string msg = FailureText(DISP_E_ARRAYISLOCKED, [&] { bytes.Redim(16); });
        EXPECT_EQ(8, bytes.Count()); // nothing changed
    }
    // Lock data offset 0 is index 1, because the lower bound is 1.
    EXPECT_EQ(7, bytes.GetByte(1));
    // Unlocking an array that holds no lock fails with E_UNEXPECTED. Once the lock is gone, Redim
    // works again.
    FailureText(E_UNEXPECTED, [&] { bytes.Unlock(); });
    bytes.Redim(16);
    EXPECT_EQ(16, bytes.Count());
}

// Read access: the bytes where they lie, seen through a const array (no copy, no lock),
// current after every write; variant arrays have no bytes to give.
TEST(SafeArray, ByteDataReadsTheBytesInPlace) {
    SafeArray bytes = SafeArray::Bytes(3, 1);
    bytes.PutByte(1, 0x11);
    bytes.PutByte(3, 0x33);
    const SafeArray& view = bytes;
    // ByteData on a const array reads the storage directly and takes no lock, so the lock count
    // stays 0 and later writes show through.
    const std::uint8_t* data = view.ByteData();
    EXPECT_EQ(0x11, data[0]);
    EXPECT_EQ(0x00, data[1]);
    EXPECT_EQ(0x33, data[2]);
    EXPECT_EQ(0, bytes.LockCount());
    bytes.PutByte(2, 0x22);
    EXPECT_EQ(0x22, view.ByteData()[1]);
    {
        SafeArrayLock lock(bytes);
        EXPECT_EQ(lock.Data(), view.ByteData()); // the very storage, not a copy
    }
    Variant held(bytes);
    EXPECT_EQ(0x33, std::as_const(held).Array().ByteData()[2]);
    // A variant array has no bytes to give, so ByteData fails with DISP_E_TYPEMISMATCH.
    FailureText(DISP_E_TYPEMISMATCH, [&] { SafeArray::Variants(2).ByteData(); });
}

TEST(SafeArray, CopyOfBytesHoldsItsOwnCopyFromIndexZero) {
    std::uint8_t source[] = {1, 2, 3};
    // The bytes are copied, so changing the source afterwards leaves the copy with 1, 2 and 3 at
    // indexes 0 to 2.
    SafeArray copy = SafeArray::CopyOfBytes(source, sizeof source);
    source[1] = 99;
    EXPECT_EQ(VT_UI1, copy.ElementType());
    EXPECT_EQ(0, copy.LBound());
    EXPECT_EQ(2, copy.UBound());
    EXPECT_EQ(1, copy.GetByte(0));
    EXPECT_EQ(2, copy.GetByte(1));
    EXPECT_EQ(3, copy.GetByte(2));
    // No source and length 0 gives an empty byte array, still of type VT_UI1.
    SafeArray empty = SafeArray::CopyOfBytes(nullptr, 0);
    EXPECT_EQ(0, empty.Count());
    EXPECT_EQ(VT_UI1, empty.ElementType());
}

// Equal stamps promise equal contents: a copy keeps its original's stamp, and every way of
// changing an array (or emptying it by a move) gives it a stamp no other array has.
TEST(SafeArray, StampsChangeWithEveryChange) {
    std::uint8_t bytes[] = {1, 2, 3};
    SafeArray a = SafeArray::CopyOfBytes(bytes, sizeof bytes);
    SafeArray b = SafeArray::CopyOfBytes(bytes, sizeof bytes);
    // Two arrays with equal contents still get different stamps.
    EXPECT_NE(a.Stamp(), b.Stamp()); // equal now, but either may change alone
    const std::uint64_t original = a.Stamp();
    SafeArray copy = a;
    EXPECT_EQ(original, copy.Stamp());
    std::set<std::uint64_t> seen{a.Stamp(), b.Stamp()};
    const std::pair<const char*, std::function<void(SafeArray&)>> changes[] = {
        {"PutByte", [](SafeArray& s) { s.PutByte(0, 7); }},
        {"Lock", [](SafeArray& s) { s.Lock(); }},
        {"Unlock", [](SafeArray& s) { s.Unlock(); }},
        {"Redim", [](SafeArray& s) { s.Redim(5); }},
        {"assigned", [&](SafeArray& s) { s = SafeArray::Bytes(2); }},
        {"AssignBytes", [&](SafeArray& s) { s.AssignBytes(bytes, sizeof bytes); }},
    };
    // Each kind of change must give a new stamp, different from the one before and never seen on
    // any array so far.
    for (const auto& [what, change] : changes) {
        const std::uint64_t before = copy.Stamp();
        change(copy);
        EXPECT_TRUE(seen.insert(copy.Stamp()).second) << what;
        EXPECT_NE(before, copy.Stamp()) << what;
    }
    EXPECT_EQ(original, a.Stamp()); // the original kept its own
    // A move carries the stamp to the new array, and the emptied array gets a new one.
    SafeArray moved = std::move(a);
    EXPECT_EQ(original, moved.Stamp());
    EXPECT_TRUE(seen.insert(a.Stamp()).second); // emptied
    SafeArray items = SafeArray::Variants(1);
    const std::uint64_t before = items.Stamp();
    items.Put(0, Variant(1));
    EXPECT_NE(before, items.Stamp());
}

// A variant that takes row after row of bytes: an unlocked byte array of its own keeps its
// storage; anything else (another kind, a locked array) is replaced, and a variant it
// refers to is left alone.
TEST(SafeArray, VariantAssignBytesReusesOnlyAnUnlockedByteArrayOfItsOwn) {
    const std::uint8_t first[] = {1, 2, 3}, second[] = {9, 8};
    Variant v = Variant::CopyOfBytes(first, sizeof first);
    // The address and stamp are kept so the test can check that the same storage is reused but the
    // stamp moves on.
    const SafeArray* storage = &v.Array();
    const std::uint64_t stamp = v.Array().Stamp();
    v.AssignBytes(second, sizeof second);
    EXPECT_EQ(storage, &v.Array());
    EXPECT_NE(stamp, v.Array().Stamp());
    // The reused array now holds the two new bytes at indexes 0 and 1.
    EXPECT_EQ(0, v.Array().LBound());
    EXPECT_EQ(1, v.Array().UBound());
    EXPECT_EQ(8, v.Array().GetByte(1));

    // The locked array is not written into. A new unlocked array of three bytes replaces it.
    v.Array().Lock();
    v.AssignBytes(first, sizeof first); // not into the locked array: a new one
    EXPECT_EQ(0, v.Array().LockCount());
    EXPECT_EQ(3, v.Array().Count());

    // Values of other kinds, including Null and empty, become two-byte arrays.
    for (Variant other : {Variant(5), Variant("text"), Variant::Null(), Variant()}) {
        other.AssignBytes(second, sizeof second);
        ASSERT_EQ(VT_ARRAY | VT_UI1, other.Type());
        EXPECT_EQ(2, other.Array().Count());
    }
    Variant target(7);
    Variant ref = ByRef(target);
    // A by-reference variant is replaced by a byte array itself, and the variable it referred to
    // keeps 7.
    ref.AssignBytes(second, sizeof second);
    EXPECT_EQ(7, target.ToInt());
    EXPECT_EQ(VT_ARRAY | VT_UI1, ref.Type());
}

TEST(SafeArray, IndexesOutsideTheBoundsFailAndChangeNothing) {
    // Three items at indexes 0 to 2.
    SafeArray items = SafeArray::Variants(3); // 0..2
    items.Put(2, "last");
    for (int index : {-1, 3, 1000}) {
        // Each out-of-range index fails with DISP_E_BADINDEX and names the valid range "0..2".
        // Item 2 still holds "last" afterwards.
        std::string msg = FailureText(DISP_E_BADINDEX, [&] { items.Put(index, 1); });
        EXPECT_NE(std::string::npos, msg.find("0..2")) << msg;
        FailureText(DISP_E_BADINDEX, [&] { items.Get(index); });
    }
    EXPECT_EQ("last", items.Get(2).ToText());
    SafeArray empty = SafeArray::Bytes(0);
    // An empty array from lower bound 0 has upper bound -1, so even index 0 is out of range.
    EXPECT_EQ(-1, empty.UBound());
    FailureText(DISP_E_BADINDEX, [&] { empty.GetByte(0); });
    // Byte access to a variant array is a type mismatch, and a negative size fails with
    // E_INVALIDARG.
    FailureText(DISP_E_TYPEMISMATCH, [&] { items.GetByte(0); });
    FailureText(E_INVALIDARG, [&] { SafeArray::Bytes(-1); });
}

} // namespace
