/*
 * Lists the printers Windows knows, either in detail through WMI or by name only through the
 * spooler. The detailed path sets up COM, connects to the WMI service, runs a query and reads its
 * rows one at a time into QueriedPrinter values. Small owning wrappers release the interfaces,
 * variants and strings on every return path. Both listings report failure in the error field of
 * the result instead of throwing.
 */
#include <wbemidl.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <vector>

#include "platform.hpp"
#include "win32/utf16.hpp"

namespace vorel::printers {
namespace {

// Owns one COM reference and releases it on destruction. out() and out_void() hand over the raw
// slot without releasing what it holds, so use them only on an empty pointer.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }
  void** out_void() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// Owns a VARIANT and clears it on destruction. The readers do not convert: an empty, null or
// differently typed value gives nullopt.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* out() { return &v_; }

  std::optional<std::string> text() const {
    if (v_.vt != VT_BSTR || v_.bstrVal == nullptr) return std::nullopt;
    // A BSTR stores its length, so the text is taken by length and not up to the first NUL.
    return win32::to_utf8(std::wstring_view(v_.bstrVal, SysStringLen(v_.bstrVal)));
  }
  std::optional<bool> boolean() const {
    if (v_.vt != VT_BOOL) return std::nullopt;
    // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and not for 1.
    return v_.boolVal != VARIANT_FALSE;
  }
  std::optional<std::int64_t> integer() const {
    switch (v_.vt) {
      case VT_I4:
        return v_.lVal;
      case VT_UI4:
        return v_.ulVal;
      case VT_I2:
        return v_.iVal;
      case VT_UI2:
        return v_.uiVal;
      case VT_UI1:
        return v_.bVal;
      default:
        return std::nullopt;
    }
  }

 private:
  VARIANT v_;
};

// COM expects strings that carry a length prefix, which a plain wide literal lacks. A temporary
// Bstr lives until the end of the full call expression, long enough for the call it is passed to.
class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

std::string hresult(const char* step, HRESULT result) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed: HRESULT 0x%08lX", step, static_cast<unsigned long>(result));
  return text;
}

// COM for this thread: multithreaded when the thread has no COM mode yet, otherwise whatever it has
// (the web view's UI thread is single-threaded). None of these failures matters to the query.
void initialise_com() {
  // Also succeeds when the thread is already multithreaded. A single-threaded thread makes it
  // fail, and the security setup is then skipped.
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    // Security is set once per process, so RPC_E_TOO_LATE means it is already in place.
    const HRESULT security = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(security) && security != RPC_E_TOO_LATE) CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
}

bool read_printer(IWbemClassObject* object, QueriedPrinter& printer) {
  struct Property {
    const wchar_t* name;
    Variant value;
  };
  // The order matters, because the values are picked by index below. The empty braces construct
  // each Variant in place, as it cannot be copied.
  Property properties[8] = {{L"Name", {}},          {L"DriverName", {}}, {L"PortName", {}}, {L"Default", {}},
                            {L"PrinterStatus", {}}, {L"Shared", {}},     {L"Local", {}},    {L"Network", {}}};
  for (auto& property : properties) {
    const HRESULT result = object->Get(property.name, 0, property.value.out(), nullptr, nullptr);
    // A property the row does not have leaves its variant empty, so its field becomes nullopt.
    // Other failures give up on the row.
    if (FAILED(result) && result != static_cast<HRESULT>(WBEM_E_NOT_FOUND)) return false;
  }
  printer.name = properties[0].value.text();
  printer.driver_name = properties[1].value.text();
  printer.port_name = properties[2].value.text();
  printer.is_default = properties[3].value.boolean();
  printer.printer_status = properties[4].value.integer();
  printer.shared = properties[5].value.boolean();
  printer.local = properties[6].value.boolean();
  printer.network = properties[7].value.boolean();
  return true;
}

// Runs one query and collects its rows. If reading fails part-way, the rows gathered so far are
// returned together with the error, so check error before trusting the list to be complete.
Listing<QueriedPrinter> run_query(IWbemServices* services, const wchar_t* wql) {
  Listing<QueriedPrinter> result;
  ComPtr<IEnumWbemClassObject> rows;
  HRESULT status = services->ExecQuery(
      Bstr(L"WQL"), Bstr(wql), WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY, nullptr, rows.out());
  if (FAILED(status)) {
    result.error = hresult("ExecQuery", status);
    return result;
  }
  for (;;) {
    // A new pointer for every row, since out() would overwrite the previous one without releasing
    // it.
    ComPtr<IWbemClassObject> row;
    ULONG returned = 0;
    // WBEM_INFINITE: the query was started with return-immediately, so rows arrive as they are ready.
    status = rows->Next(static_cast<LONG>(-1), 1, row.out(), &returned);
    // With return-immediately, a query can pass ExecQuery and still fail here.
    if (FAILED(status)) {
      result.error = hresult("reading the query's results", status);
      return result;
    }
    // The end of the rows is a success code with nothing returned, so it is told by the count.
    if (returned == 0) return result;
    QueriedPrinter printer;
    if (!read_printer(row.get(), printer)) {
      result.error = "a Win32_Printer result could not be read";
      return result;
    }
    result.items.push_back(std::move(printer));
  }
}

class WmiPrinterSource final : public PrinterSource {
 public:
  Listing<QueriedPrinter> query_details() override {
    initialise_com();
    ComPtr<IWbemLocator> locator;
    HRESULT status = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      locator.out_void());
    if (FAILED(status)) return failed(hresult("CoCreateInstance(WbemLocator)", status));
    ComPtr<IWbemServices> services;
    // Null user and password mean the current user's credentials. The maximum-wait flag bounds the
    // connection attempt, which could otherwise hang.
    status = locator->ConnectServer(Bstr(L"ROOT\\CIMV2"), nullptr, nullptr, nullptr,
                                    WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, services.out());
    if (FAILED(status)) return failed(hresult("ConnectServer", status));
    // Sets the authentication and impersonation used for calls through this proxy, so it has to
    // come before the query.
    status = CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(status)) return failed(hresult("CoSetProxyBlanket", status));
    auto listing =
        run_query(services.get(),
                  L"SELECT Name, DriverName, PortName, Default, PrinterStatus, Shared, Local, Network "
                  L"FROM Win32_Printer");
    if (!listing.error) return listing;
    // Second try without naming properties, so a property the class lacks no longer affects the
    // query itself and is handled by read_printer as not found. The result replaces the first one,
    // error included.
    return run_query(services.get(), L"SELECT * FROM Win32_Printer");
  }

  Listing<std::string> enumerate_names() override {
    Listing<std::string> result;
    constexpr DWORD k_flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    if (EnumPrintersW(k_flags, nullptr, 1, nullptr, 0, &needed, &count) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      result.error = "EnumPrinters first call failed, code: " + std::to_string(GetLastError());
      return result;
    }
    if (needed == 0) return result;
    // Holds the array of entries followed by the names they point to, so it must outlive the loop.
    // Its size is in bytes, while count is the number of entries.
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(k_flags, nullptr, 1, buffer.data(), needed, &needed, &count)) {
      result.error = "EnumPrinters second call failed, code: " + std::to_string(GetLastError());
      return result;
    }
    const auto* entries = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (entries[i].pName != nullptr) result.items.push_back(win32::to_utf8(entries[i].pName));
    }
    return result;
  }

 private:
  static Listing<QueriedPrinter> failed(std::string message) {
    Listing<QueriedPrinter> result;
    result.error = std::move(message);
    return result;
  }
};

}  // namespace

std::unique_ptr<PrinterSource> make_printer_source() { return std::make_unique<WmiPrinterSource>(); }

}  // namespace vorel::printers
