// Dispatch from member tables, the late-bound call helpers, error info and the
// exception boundary, typed interfaces, the font object.
#include "platform/automation/Automation.h"

#include "tests/platform/automation/ComErrorExpect.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

using namespace ole;

namespace {

// A typed interface, as host declarations write them.
class ICounter : public virtual IDispatch {
public:
    // The interface id that FindInterface answers with the ICounter part of the object.
    static constexpr Guid IID{"{11111111-2222-3333-4444-555555555555}"};
    virtual HRESULT Increment(std::int32_t& value) = 0;
};

// A test automation object that is reachable both late-bound through its member table and
// early-bound through ICounter. Alive counts the instances in existence, so tests can check that
// references are released.
class TCounter : public AutoObject, public ICounter {
public:
    TCounter() : AutoObject(Table()) { ++Alive; }
    ~TCounter() override { --Alive; }
    static inline int Alive = 0;

    // Protect turns the thrown kv::Error into a status with error info. Starting from 0, three
    // calls give 1, 2 and 3, and the fourth fails with "Zähler voll" while leaving FCount at 3.
    HRESULT Increment(std::int32_t& value) override {
        return Protect([&] {
            if (FCount == 3) throw kv::Error("Zähler voll");
            value = ++FCount;
        });
    }

protected:
    // Only ICounter is answered here. Any other id goes to AutoObject, which handles IDispatch and
    // the rest or refuses.
    void* FindInterface(const Guid& iid) override {
        if (iid == ICounter::IID) return static_cast<ICounter*>(this);
        return AutoObject::FindInterface(iid);
    }
    // Reported as the Source of the error info that a failing member leaves behind, as a raw
    // Invoke shows.
    std::string ErrorSource() const override { return "Zähler"; }

private:
    // A function-local static, so the table is built once, on first use, and shared by every
    // TCounter.
    static const MemberTable& Table() {
        static const Members<TCounter> table{
            {.Name = "Count",
             .Id = 1,
             .Get = [](TCounter& c, Args&) -> Variant { return c.FCount; },
             .Put = [](TCounter& c, const Variant& v, Args&) { c.FCount = v.ToInt(); }},
            {.Name = "Caption",
             .Id = 2,
             .Get = [](TCounter& c, Args&) -> Variant { return c.FCaption; }},
            // Item(i): an indexed property, 1-based.
            {.Name = "Item",
             .Id = 3,
             .Params = 1,
             .Get = [](TCounter& c, Args& a) -> Variant {
                 // 1-based index: Item(1) is FItems[0]. An index outside 1 to 2 makes at() throw
                 // out_of_range.
                 return c.FItems.at(static_cast<size_t>(a[0].ToInt() - 1));
             },
             .Put =
                 [](TCounter& c, const Variant& v, Args& a) {
                     // The same 1-based mapping as the read, so Put("Item", 2, ...) replaces "b".
                     c.FItems.at(static_cast<size_t>(a[0].ToInt() - 1)) = v.ToText();
                 }},
            // Append(text, [times], [separator])
            {.Name = "Append",
             .Id = 4,
             .Params = 3,
             .Optional = 2,
             .Call = [](TCounter& c, Args& a) -> Variant {
                 // An argument passed as Missing counts as left out, so the defaults of 1 and ""
                 // apply.
                 int times = a.Has(1) ? a[1].ToInt() : 1;
                 std::string sep = a.Has(2) ? a[2].ToText() : "";
                 for (int i = 0; i < times; ++i)
                     c.FCaption += (c.FCaption.empty() ? "" : sep) + a[0].ToText();
                 return c.FCaption;
             }},
            {.Name = "Boom",
             .Id = 5,
             .Call = [](TCounter&, Args&) -> Variant { throw kv::Error("Kein MapWindow aktiv!"); }},
            {.Name = "Swap",
             .Id = 6,
             .Params = 2,
             .Call = [](TCounter&, Args& a) -> Variant {
                 // The first value is copied before the first out slot is overwritten, otherwise
                 // both slots would end up with the second value.
                 Variant first = a[0];
                 a.Out(0) = a[1];
                 a.Out(1) = first;
                 return {};
             }},
            {.Name = "Child",
             .Id = 7,
             .Get = [](TCounter& c, Args&) -> Variant { return c.FChild; },
             .Put = [](TCounter& c, const Variant& v, Args&) { c.FChild = v.ToDispatchOrNull(); }},
        };
        return table;
    }

    std::int32_t FCount = 0;
    std::string FCaption;
    std::vector<std::string> FItems{"a", "b"};
    // Holds a reference, so a child put here lives exactly as long as its holder.
    ComPtr<IDispatch> FChild;
};

class DispatchTest : public testing::Test {
protected:
    // Clears error info a previous test may have left on this thread, so each test's checks on it
    // start from nothing.
    void SetUp() override { ClearErrorInfo(); }
    // A fresh counter per test, so Count and Caption start at 0 and empty.
    Dispatch counter{Make<TCounter>()};
};

TEST_F(DispatchTest, NamesAndIdsReachTheSameMember) {
    counter.Put("Count", 5);
    EXPECT_EQ(5, counter.Get(1).ToInt());
    counter.Put(1, 7);
    EXPECT_EQ(7, counter.Get("count").ToInt()); // letter case does not matter
    EXPECT_EQ(4, counter.IdOf("APPEND"));
    // For an indexed property the index comes before the new value.
    counter.Put("Item", 2, "zwei");
    EXPECT_EQ("zwei", counter.Get("Item", 2).ToText());
    // Dispatch id 3 with index 1 reads FItems[0].
    EXPECT_EQ("a", counter.Get(3, 1).ToText());
}

TEST_F(DispatchTest, OptionalArgumentsMayBeLeftOut) {
    EXPECT_EQ("x", counter.Call("Append", "x").ToText());
    EXPECT_EQ("xyy", counter.Call("Append", "y", 2).ToText());
    EXPECT_EQ("xyy-z", counter.Call("Append", "z", Missing, "-").ToText());
    EXPECT_EQ("xyy-z", counter.Get("Caption").ToText());
}

// Swap writes through the ByRef variants, so the caller's a and b come back exchanged.
TEST_F(DispatchTest, ByReferenceArgumentsComeBackChanged) {
    Variant a = 1, b = "zwei";
    counter.Call("Swap", ByRef(a), ByRef(b));
    EXPECT_EQ("zwei", a.ToText());
    EXPECT_EQ(1, b.ToInt());
}

// Every malformed call is a ComError with a clear text; the object is unharmed.
TEST_F(DispatchTest, BadCallsAreClearErrors) {
    // What a call does wrong, the status it must fail with and the exact text of the resulting
    // ComError.
    struct Case {
        const char* what;
        std::function<void(Dispatch&)> call;
        HRESULT code;
        const char* text;
    };
    const Case cases[] = {
        {"unknown name", [](Dispatch& d) { d.Get("Nope"); }, DISP_E_UNKNOWNNAME,
         "Unknown name: 'Nope'"},
        {"unknown id", [](Dispatch& d) { d.Get(99); }, DISP_E_MEMBERNOTFOUND,
         "Member not found: dispatch id 99"},
        {"read-only", [](Dispatch& d) { d.Put("Caption", "x"); }, DISP_E_MEMBERNOTFOUND,
         "Member not found: 'Caption' cannot be assigned"},
        {"too many", [](Dispatch& d) { d.Call("Append", "a", 1, "-", 4); }, DISP_E_BADPARAMCOUNT,
         "Invalid number of parameters: 'Append' takes 1 to 3 argument(s), not 4"},
        {"too few", [](Dispatch& d) { d.Call("Append"); }, DISP_E_BADPARAMCOUNT,
         "Invalid number of parameters: 'Append' takes 1 to 3 argument(s), not 0"},
        {"put without index", [](Dispatch& d) { d.Put("Item", "x"); }, DISP_E_BADPARAMCOUNT,
         "Invalid number of parameters: 'Item' takes 2 argument(s), not 1"},
        {"wrong kind", [](Dispatch& d) { d.Put("Count", "zwölf"); }, DISP_E_TYPEMISMATCH,
         "Type mismatch: String 'zwölf' cannot be read as an integer"},
        {"member throws", [](Dispatch& d) { d.Call("Boom"); }, E_FAIL, "Kein MapWindow aktiv!"},
        {"nothing", [](Dispatch&) { Dispatch().Get("Count"); }, E_POINTER,
         "Object reference is nothing (calling 'Count')"},
    };
    // All cases run against the same counter. The failed Put of "zwölf" must leave Count at 0,
    // which the final check confirms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, FailureText(c.code, [&] { c.call(counter); }));
        ErrorInfo left;
        // The helper that throws ComError takes the thread's error info into its text, so none is
        // left over for the next case.
        EXPECT_FALSE(TakeErrorInfo(left)) << "the helper took the error info";
    }
    EXPECT_EQ(0, counter.Get("Count").ToInt());
}

// The raw Invoke does not throw. It returns the status and leaves the description, plus the source
// from ErrorSource, as the thread's error info.
TEST_F(DispatchTest, RawInvokeLeavesTheTextAsErrorInfo) {
    std::vector<Variant> none;
    Variant result;
    HRESULT hr = counter.Object()->Invoke(5, DISPATCH_METHOD, none, &result);
    EXPECT_EQ(E_FAIL, hr);
    ErrorInfo info;
    ASSERT_TRUE(TakeErrorInfo(info));
    EXPECT_EQ("Kein MapWindow aktiv!", info.Description);
    EXPECT_EQ("Zähler", info.Source);
    DispId id = 0;
    // An unknown name sets the id to DISPID_UNKNOWN as well as returning DISP_E_UNKNOWNNAME.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, counter.Object()->GetIDsOfNames("Nope", id));
    EXPECT_EQ(DISPID_UNKNOWN, id);
}

// The value of a read arrives in the caller's variant, replacing what it held (and releasing
// an object it referred to); a read that fails leaves the variant as it was.
TEST_F(DispatchTest, RawInvokeHandsTheValueIntoTheResult) {
    // Baseline of live counters, which already includes the fixture's own counter.
    const int Vorher = TCounter::Alive;
    std::vector<Variant> none;
    counter.PutRef("Child", Make<TCounter>());
    Variant kind;
    ASSERT_EQ(S_OK, counter.Object()->Invoke(7, DISPATCH_PROPERTYGET, none, &kind));
    // Once the holder lets go of the child, the variant kind holds the only reference, so the
    // count stays one above baseline.
    counter.PutRef("Child", Nothing);
    EXPECT_EQ(Vorher + 1, TCounter::Alive) << "the result holds the only reference";

    // Reading Count into the same variant replaces the object it held, and that release brings the
    // count back to baseline.
    ASSERT_EQ(S_OK, counter.Object()->Invoke(1, DISPATCH_PROPERTYGET, none, &kind));
    EXPECT_EQ(0, kind.ToInt());
    EXPECT_EQ(Vorher, TCounter::Alive) << "the object it held before is released";

    const struct {
        const char* what;
        Variant before;
    } cases[] = {{"fresh", Variant()}, {"holding a text", Variant("alt")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Variant result = c.before;
        // Boom fails, so the variant must keep both its kind and its value, whether it was empty
        // or held "alt".
        EXPECT_EQ(E_FAIL, counter.Object()->Invoke(5, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none,
                                                   &result));
        EXPECT_EQ(c.before.Type(), result.Type());
        if (!c.before.IsEmpty()) {
            EXPECT_EQ("alt", result.ToText());
        }
        // Drops the error info the failing Invoke left, so it cannot colour the next case.
        ClearErrorInfo();
        // Caption is still empty because Append was never called on this counter, so the read
        // yields "".
        ASSERT_EQ(S_OK, counter.Object()->Invoke(2, DISPATCH_PROPERTYGET, none, &result));
        EXPECT_EQ("", result.ToText());
    }
    // A read may pass no result pointer at all; the value is then simply discarded.
    EXPECT_EQ(S_OK, counter.Object()->Invoke(1, DISPATCH_PROPERTYGET, none, nullptr));
}

// A success clears the text a callee left behind, so that a later failure
// without its own text is not reported with a stale one; each thread has its own.
TEST(ErrorInfoOfTheThread, SuccessClearsTheTextAndThreadsKeepTheirOwn) {
    ClearErrorInfo();
    SetErrorInfo("alt");
    // Check(S_OK) clears the stale "alt". The following failure therefore gets its generic text
    // with the member name, "Unspecified error: Item".
    Check(S_OK);
    EXPECT_EQ("Unspecified error: Item", FailureText(E_FAIL, [] { Check(E_FAIL, "Item"); }));

    SetErrorInfo("erst");
    SetErrorInfo("zweit", "Quelle");
    ErrorInfo info;
    // The latest SetErrorInfo wins, and taking the error info consumes it, so a second take finds
    // nothing.
    ASSERT_TRUE(TakeErrorInfo(info));
    EXPECT_EQ("zweit", info.Description);
    EXPECT_EQ("Quelle", info.Source);
    EXPECT_FALSE(TakeErrorInfo(info));

    SetErrorInfo("hier");
    bool drueben = true;
    // The new thread sees none of this thread's text, and its own "dort" does not replace "hier"
    // here.
    std::thread([&] {
        ErrorInfo andere;
        drueben = TakeErrorInfo(andere);
        SetErrorInfo("dort");
    }).join();
    EXPECT_FALSE(drueben);
    ASSERT_TRUE(TakeErrorInfo(info));
    EXPECT_EQ("hier", info.Description);
}

// A normal return gives S_OK and no error info. kv::Error and other std exceptions give E_FAIL
// with their text, a ComError keeps its own code, and a non-standard throw gives E_FAIL with
// "Unknown exception.".
TEST(Protect, TurnsEveryExceptionIntoAStatusWithErrorInfo) {
    struct Case {
        std::function<void()> body;
        HRESULT code;
        const char* text;
    };
    const Case cases[] = {
        {[] {}, S_OK, nullptr},
        {[] { throw kv::Error("Ungültiger Integer-Wert!"); }, E_FAIL, "Ungültiger Integer-Wert!"},
        {[] { throw ComError(REGDB_E_CLASSNOTREG, "Class not registered: X"); },
         REGDB_E_CLASSNOTREG, "Class not registered: X"},
        {[] { throw std::out_of_range("index"); }, E_FAIL, "index"},
        {[] { throw 42; }, E_FAIL, "Unknown exception."},
    };
    for (const Case& c : cases) {
        ClearErrorInfo();
        EXPECT_EQ(c.code, Protect(c.body));
        ErrorInfo info;
        EXPECT_EQ(c.text != nullptr, TakeErrorInfo(info));
        if (c.text) {
            EXPECT_EQ(c.text, info.Description);
        }
    }
    // And Check brings it back as a ComError.
    Protect([] { throw kv::Error("Keine Geometrie gefunden!"); });
    // Check with no text of its own reports the error info that Protect left behind.
    EXPECT_EQ("Keine Geometrie gefunden!", FailureText(E_FAIL, [] { Check(E_FAIL); }));
    // With no error info present, Check builds its text from the status and the name, here
    // "Invalid index: Item".
    EXPECT_EQ("Invalid index: Item",
              FailureText(DISP_E_BADINDEX, [] { Check(DISP_E_BADINDEX, "Item"); }));
}

TEST(TypedInterface, QueryInterfaceFindsItAndCountsReferences) {
    // No counter is alive here: this test has no fixture counter, and DispatchTest's counters were
    // released with their fixtures.
    ASSERT_EQ(0, TCounter::Alive);
    {
        ComPtr<IDispatch> disp = Make<TCounter>();
        EXPECT_EQ(1, TCounter::Alive);
        // As goes through QueryInterface, which FindInterface answers. Both pointers count against
        // the one object.
        ComPtr<ICounter> typed = disp.As<ICounter>();
        std::int32_t value = 0;
        for (int i = 1; i <= 3; ++i) {
            Check(typed->Increment(value));
            EXPECT_EQ(i, value);
        }
        // The fourth increment fails, and the late-bound Count read afterwards still shows 3.
        EXPECT_EQ("Zähler voll", FailureText(E_FAIL, [&] { Check(typed->Increment(value)); }));
        EXPECT_EQ(3, Dispatch(disp).Get("Count").ToInt()); // the same object, late-bound
        EXPECT_TRUE(SameObject(disp.Get(), typed.Get()));
        // TryAs gives an empty pointer for an interface the object lacks, while As throws
        // E_NOINTERFACE.
        EXPECT_FALSE(disp.TryAs<IClassFactory>());
        FailureText(E_NOINTERFACE, [&] { disp.As<IFont>(); });
        // A child held through an object property goes with its holder.
        Dispatch(disp).PutRef("Child", Make<TCounter>());
        // The child counts as a second live counter until its holder goes at the end of the block;
        // then both are gone.
        EXPECT_EQ(2, TCounter::Alive);
    }
    EXPECT_EQ(0, TCounter::Alive);
}

// Names of every length find their member, spelt as in the table or in another letter
// case; a name that differs in one letter anywhere, or in its length, finds none.
TEST(MemberTable, NamesOfEveryLengthAreFoundAndNoOther) {
    // Names from 1 to 36 characters long, so the lookup is tested on short and long names alike.
    const std::vector<std::string> names = {"X",
                                            "Id",
                                            "Tip",
                                            "Type",
                                            "Count",
                                            "Origin",
                                            "Points",
                                            "Exterior",
                                            "Rotation",
                                            "IsLargeArc",
                                            "CoordSystemsMgr",
                                            "OriginatingPipe!",
                                            "ModifiedGeometryField",
                                            "AVeryLongMemberNameIndeed_1234567890"};
    std::vector<Member> members;
    // Ids follow list order from 1, so a found member's id tells which name matched.
    for (size_t i = 0; i < names.size(); ++i)
        members.push_back(Member{.Name = names[i], .Id = static_cast<DispId>(i + 1)});
    const MemberTable table(members);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        const Member* found = table.FindName(name);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(static_cast<DispId>(i + 1), found->Id);
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        found = table.FindName(upper);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(static_cast<DispId>(i + 1), found->Id);
        // Each position in turn is replaced by '#', which appears in no name, so every one-letter
        // difference must miss.
        for (size_t k = 0; k < name.size(); ++k) {
            std::string other = name;
            other[k] = '#';
            EXPECT_EQ(nullptr, table.FindName(other)) << other;
        }
        // One character longer and one shorter must both miss, so a prefix of a name does not
        // match.
        EXPECT_EQ(nullptr, table.FindName(name + "s"));
        EXPECT_EQ(nullptr, table.FindName(std::string_view(name).substr(0, name.size() - 1)));
    }
    EXPECT_EQ(nullptr, table.FindName(""));
}

// "A" and "a" are the same name once letter case is ignored. The table is built on first use, so
// the clash is only found when the first instance is made.
TEST(MemberTable, DuplicatesAreFoundAtFirstUse) {
    struct T : AutoObject {
        T() : AutoObject(Table()) {}
        static const MemberTable& Table() {
            static const Members<T> t{
                {.Name = "A", .Id = 1, .Get = [](T&, Args&) -> Variant { return 1; }},
                {.Name = "a", .Id = 2, .Get = [](T&, Args&) -> Variant { return 2; }},
            };
            return t;
        }
    };
    EXPECT_THROW(Make<T>(), kv::Error);
}

// The size is kept as currency, so 8.25 is stored as 82500 (scaled by 10000). Bold true reads back
// as weight 700, and setting weight 400 turns bold off.
TEST(Font, DispatchIdsCloneAndBoldWeight) {
    Dispatch font = CreateFont();
    font.Put(DISPID_FONT_NAME, "Tahoma");
    font.Put(DISPID_FONT_SIZE, 8.25);
    font.Put(DISPID_FONT_BOLD, true);
    font.Put(DISPID_FONT_ITALIC, true);
    font.Put(DISPID_FONT_CHARSET, 238);
    EXPECT_EQ("Tahoma", font.Get("Name").ToText());
    Variant size = font.Get(DISPID_FONT_SIZE);
    EXPECT_EQ(VT_CY, size.Type());
    EXPECT_EQ(82500, size.ToCurrency().Scaled);
    EXPECT_EQ(700, font.Get(DISPID_FONT_WEIGHT).ToInt());
    font.Put(DISPID_FONT_WEIGHT, 400);
    EXPECT_FALSE(font.Get(DISPID_FONT_BOLD).ToBool());
    EXPECT_EQ(VT_BOOL, font.Get(DISPID_FONT_UNDER).Type());
    // 70000 is too large for a weight and fails with DISP_E_OVERFLOW.
    FailureText(DISP_E_OVERFLOW, [&] { font.Put(DISPID_FONT_WEIGHT, 70000); });

    // The clone is a separate object holding copies of name, italic and charset. Renaming the
    // original afterwards leaves the clone as "Tahoma".
    Dispatch clone = CloneFont(font.Object());
    EXPECT_FALSE(SameObject(clone.Object().Get(), font.Object().Get()));
    font.Put("Name", "Arial");
    EXPECT_EQ("Tahoma", clone.Get(DISPID_FONT_NAME).ToText());
    EXPECT_TRUE(clone.Get(DISPID_FONT_ITALIC).ToBool());
    EXPECT_EQ(238, clone.Get(DISPID_FONT_CHARSET).ToInt());
    EXPECT_TRUE(font.TryAs<IDispatch>());
    void* fontDisp = nullptr;
    // The raw QueryInterface hands back a counted pointer, which is released by hand right after.
    ASSERT_EQ(S_OK, font.Object()->QueryInterface(IID_IFontDisp, &fontDisp));
    static_cast<IDispatch*>(fontDisp)->Release();
    // Cloning nothing gives nothing, while cloning an object without the font interface fails with
    // E_NOINTERFACE.
    EXPECT_FALSE(CloneFont(nullptr));
    FailureText(E_NOINTERFACE, [] { CloneFont(Make<TCounter>()); });
    // A font made through the StdFont ProgID answers the same dispatch ids; its name reads
    // "Arial".
    EXPECT_EQ("Arial", Dispatch(CreateOleObject("StdFont")).Get(DISPID_FONT_NAME).ToText());
}

TEST(ErrorInfo, BelongsToItsThread) {
    SetErrorInfo("hier");
    // The other thread finds no error info, and the "dort" it sets stays with that thread.
    std::thread([] {
        ErrorInfo other;
        EXPECT_FALSE(TakeErrorInfo(other));
        SetErrorInfo("dort");
    }).join();
    ErrorInfo mine;
    ASSERT_TRUE(TakeErrorInfo(mine));
    EXPECT_EQ("hier", mine.Description);
}

} // namespace
