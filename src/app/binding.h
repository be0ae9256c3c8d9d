#pragma once
// The binding table: every operation the interface can call, by name.
//
// A call carries a JSON array of positional arguments. Typed registration
// decodes each argument into the handler's parameter type (a missing or null
// argument becomes the type's default value) and encodes the answer back.
// An unknown name, more arguments than the operation takes, a number that is
// not finite, text that is not UTF-8, a number with a fraction or out of range
// for a whole-number parameter, an argument that cannot
// be decoded or an exception thrown by the handler becomes a failed call with
// a readable text; nothing escapes. An argument of the wrong type (a field of
// a record included) given to an operation that answers the envelope (a
// PsiResult, a typed result or an Answer) is answered as that operation's
// failure, its message naming the argument.
//
// A typed list's answer is kept as its records until the caller asks for it:
// call() builds the JSON value, call_text() writes the same answer as compact
// text row by row, without a JSON tree of the whole list in between.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/psi_result.h"
#include "base/json.h"

namespace orlu {

// A bound operation as the table lists it: its name and how many arguments it
// takes (kAnyArguments for a raw handler that reads the array itself), the
// kind of each argument and of its answer (see describe_type).
struct OperationInfo {
  std::string name;
  int arity = 0;
  std::vector<std::string> params;  // empty for a raw handler
  std::string result = "raw";       // "envelope", "none" or "raw ..." (see describe_type)
};

// The name of a C++ type as the compiler spells it, without its namespaces.
template <class T>
std::string bare_type_name() {
  std::string_view text = __PRETTY_FUNCTION__;  // "... [with T = ns::Name; ...]"
  const auto start = text.find("T = ");
  if (start == std::string_view::npos) return "record";
  text.remove_prefix(start + 4);
  int depth = 0;
  std::size_t end = 0;
  std::size_t last_scope = 0;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '<') ++depth;
    if (c == '>') --depth;
    if (depth == 0 && (c == ';' || c == ']')) break;
    if (depth == 0 && c == ':' && end + 1 < text.size() && text[end + 1] == ':') last_scope = end + 2;
  }
  return std::string(text.substr(last_scope, end - last_scope));
}

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;
template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// How the operation list describes an argument of type T: "boolean",
// "integer", "number", "string", "json" (any JSON value), "array<...>",
// "optional<...>" or the name of a record.
template <class T>
std::string describe_type() {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return "boolean";
  } else if constexpr (std::is_integral_v<U>) {
    return "integer";
  } else if constexpr (std::is_floating_point_v<U>) {
    return "number";
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
    return "string";
  } else if constexpr (std::is_same_v<U, Json>) {
    return "json";
  } else if constexpr (is_vector_v<U>) {
    return "array<" + describe_type<typename U::value_type>() + ">";
  } else if constexpr (is_optional_v<U>) {
    return "optional<" + describe_type<typename U::value_type>() + ">";
  } else {
    return bare_type_name<U>();
  }
}

// What a handler answers: a JSON value, or the envelope of a typed list whose
// records are made into the JSON value (take_value) or written straight to
// compact text (take_text), whichever the caller wants; both forms read alike.
class Answer {
 public:
  Answer(Json value = Json()) : value_(std::move(value)) {}

  // {"success": true, "message": message, "data": [rows...]}.
  template <class T>
  static Answer list_envelope(std::vector<T> rows, std::string message) {
    Answer a;
    a.list_ = std::make_unique<ListEnvelope<T>>(std::move(rows), std::move(message));
    return a;
  }

  // An answer already written as compact JSON text (see JsonWriter); its
  // value is read back from the text.
  static Answer written(std::string text) {
    Answer a;
    a.list_ = std::make_unique<Written>(std::move(text));
    return a;
  }

  Json take_value() && { return list_ ? list_->value() : std::move(value_); }
  // The answer as compact JSON text (to_text of take_value()).
  std::string take_text() && { return list_ ? list_->text() : to_text(value_); }

 private:
  struct List {
    virtual ~List() = default;
    virtual Json value() = 0;
    virtual std::string text() = 0;
  };

  struct Written final : List {
    explicit Written(std::string t) : text_(std::move(t)) {}
    Json value() override { return Json::parse(text_); }
    std::string text() override { return std::move(text_); }
    std::string text_;
  };

  template <class T>
  struct ListEnvelope final : List {
    ListEnvelope(std::vector<T> r, std::string m) : rows(std::move(r)), message(std::move(m)) {}
    Json value() override {
      Json reply = Json::object();
      reply["success"] = true;
      reply["message"] = std::move(message);
      reply["data"] = Json(std::move(rows));
      return reply;
    }
    std::string text() override {
      Json head = Json::object();
      head["success"] = true;
      head["message"] = std::move(message);
      std::string out = to_text(head);
      out.pop_back();  // the closing brace, written after the data
      out += R"(,"data":[)";
      const std::size_t head_size = out.size();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // A long list sizes its text once from its first rows, so that the
        // text is not copied into a buffer twice its size as it grows.
        if (i == kSampleRows && rows.size() > 2 * kSampleRows) {
          const std::size_t per_row = (out.size() - head_size) / kSampleRows + 1;
          out.reserve(out.size() + per_row * (rows.size() - kSampleRows) * 9 / 8 + 2);
        }
        if (i > 0) out += ',';
        out += to_text(Json(rows[i]));
      }
      out += "]}";
      std::vector<T>().swap(rows);
      return out;
    }
    static constexpr std::size_t kSampleRows = 256;
    std::vector<T> rows;
    std::string message;
  };

  Json value_;
  std::unique_ptr<List> list_;
};

// The envelope of a typed result: a list's rows as an Answer that writes
// them to text row by row, anything else as to_psi_result makes it.
template <class T>
Answer envelope_answer(std::expected<T, Error> r, std::string ok_message = {}) {
  if constexpr (is_vector_v<T>) {
    if (r) return Answer::list_envelope(std::move(*r), std::move(ok_message));
  }
  PsiResult p = to_psi_result(std::move(r), std::move(ok_message));
  Json reply = Json::object();
  reply["success"] = p.success;
  reply["message"] = std::move(p.message);
  if (!p.data.is_null()) reply["data"] = std::move(p.data);
  return reply;
}

// How the operation list describes an answer of type R: "envelope" for the
// answer envelope (a PsiResult, a typed result or an Answer made by
// envelope_answer alike), "none" for no answer, else "raw " and the value's
// type.
template <class R>
std::string describe_result() {
  using U = std::decay_t<R>;
  if constexpr (std::is_void_v<U>) {
    return "none";
  } else if constexpr (std::is_same_v<U, PsiResult> || is_result_v<U> || std::is_same_v<U, Answer>) {
    return "envelope";
  } else {
    return "raw " + describe_type<U>();
  }
}

inline constexpr int kAnyArguments = -1;

struct CallOutcome {
  bool ok = false;
  Json value;         // the answer when ok (call)
  std::string error;  // the text of the failure otherwise
  // The failure is the caller's: arguments the operation cannot take.
  bool bad_arguments = false;
  std::string text;  // the answer as compact JSON text when ok (call_text, call_async)
};

// Arguments an operation cannot take; its text names the argument and, for a
// field of a record, the field.
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BindingTable {
 public:
  using Handler = std::function<Answer(const Json& args)>;

  // Registers a handler that takes the raw argument array and reads at most
  // `arity` arguments (kAnyArguments: any number). A name can be registered
  // once; registering it again replaces the handler.
  void add(std::string name, int arity, Handler handler);

  // Use for an operation that answers a record of its own or a typed result
  // without words; an operation on the open book takes bind_on_book, one with
  // words on success bind_with_message. E.g.
  //   table.bind("PsiOpenPosWindow", [&app](std::int64_t id) { return app.PsiOpenPosWindow(id); });
  template <class F>
  void bind(std::string name, F f) {
    bind_impl(std::move(name), std::function(std::move(f)));
  }

  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;
  // Every operation with its argument count, sorted by name.
  std::vector<OperationInfo> operations() const;

  // Runs the named handler on the calling thread; the answer as a JSON value.
  CallOutcome call(std::string_view name, const Json& args) const noexcept;
  // The same with the answer as compact JSON text, as a transport sends it.
  CallOutcome call_text(std::string_view name, const Json& args) const noexcept;

  // Runs the named handler on a task of its own and hands the outcome, its
  // answer as text, to `done` on that task.
  void call_async(std::string name, Json args, std::function<void(CallOutcome)> done) const;

 private:
  template <class R, class... A>
  void bind_impl(std::string name, std::function<R(A...)> f);

  CallOutcome run(std::string_view name, const Json& args, bool as_text) const noexcept;

  template <class T>
  static T decode_arg(const std::string& name, const Json& args, std::size_t index);

  // Throws a bad argument unless `arg` (a number with a fraction part in
  // JSON) is a whole number within [lowest, highest].
  static void check_whole_number(const std::string& name, const Json& arg, std::size_t index, double lowest,
                                 double highest);
  // Records the argument and answer kinds of a typed operation for operations().
  void describe(const std::string& name, std::vector<std::string> params, std::string result);
  [[noreturn]] static void throw_bad_argument(const std::string& name, std::size_t index, const char* what);

  struct Entry {
    Handler handler;
    int arity = 0;
    std::vector<std::string> params;
    std::string result = "raw";
  };
  std::map<std::string, Entry, std::less<>> handlers_;
};

template <class T>
T BindingTable::decode_arg(const std::string& name, const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return T{};
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // A conversion of a number beyond the type's range is undefined.
    if (args[index].is_number_float()) {
      check_whole_number(name, args[index], index, static_cast<double>(std::numeric_limits<T>::lowest()),
                         static_cast<double>(std::numeric_limits<T>::max()));
    }
  }
  try {
    return args[index].template get<T>();
  } catch (const JsonFieldError& e) {
    throw_bad_argument(name, index, e.what());
  } catch (const nlohmann::detail::exception&) {
    throw_bad_argument(name, index, json_wrong_kind_text<T>(args[index]).c_str());
  } catch (const std::exception& e) {
    throw_bad_argument(name, index, e.what());
  }
}

template <class R, class... A>
void BindingTable::bind_impl(std::string name, std::function<R(A...)> f) {
  add(name, static_cast<int>(sizeof...(A)), [name, f = std::move(f)](const Json& args) -> Answer {
    auto decode = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return std::tuple<std::decay_t<A>...>{decode_arg<std::decay_t<A>>(name, args, I)...};
    };
    // Arguments an operation answering a result cannot take are answered
    // as its ordinary failure; the others fail the call.
    using U = std::decay_t<R>;
    constexpr bool kEnvelope = std::is_same_v<U, PsiResult> || is_result_v<U> || std::is_same_v<U, Answer>;
    std::optional<std::tuple<std::decay_t<A>...>> decoded;
    try {
      decoded.emplace(decode(std::index_sequence_for<A...>{}));
    } catch (const BadArgument& e) {
      if constexpr (kEnvelope) {
        return Json{{"success", false}, {"message", e.what()}};
      } else {
        throw;
      }
    }
    auto values = std::move(*decoded);
    if constexpr (std::is_void_v<R>) {
      std::apply(f, std::move(values));
      return Json();
    } else if constexpr (std::is_same_v<U, Answer>) {
      return std::apply(f, std::move(values));
    } else if constexpr (is_result_v<U>) {
      // A typed result becomes the envelope here, with an empty message on
      // success; its data is moved into the reply, not copied.
      return envelope_answer(std::apply(f, std::move(values)));
    } else if constexpr (std::is_same_v<U, PsiResult>) {
      PsiResult r = std::apply(f, std::move(values));
      Json reply = Json::object();
      reply["success"] = r.success;
      reply["message"] = std::move(r.message);
      if (!r.data.is_null()) reply["data"] = std::move(r.data);
      return reply;
    } else {
      return Json(std::apply(f, std::move(values)));
    }
  });
  describe(name, {describe_type<A>()...}, describe_result<R>());
}

}  // namespace orlu
