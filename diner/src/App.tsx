import { useEffect, useMemo, useState } from "react";
import { localeMoneyFormat } from "../../shared/money";
import { chooseLanguage, LANGUAGE_NAMES, menuNames, PAGE_LANGUAGES, textsFor, translated, type Texts } from "./i18n";
import { OrderPanel } from "./OrderPanel";
import type { Refusal } from "./backend";
import type { DinerTable, MenuItem } from "./types";
import { useLaterParts, type Later } from "./useLaterParts";
import { useTableSession } from "./useTableSession";
import { primaryButton } from "./ui/buttons";

const phoneLanguages = () => (navigator.languages?.length ? navigator.languages : [navigator.language]);

/** The document speaks the page's language, so screen readers and translators read it as such. */
function useDocumentLanguage(language: string) {
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);
}

/**
 * A refusal in the reader's language once the page's later parts (which word refusals) arrived; until
 * then the backend's own text, or that the restaurant is out of reach.
 */
function wording(later: Later, t: Texts, names?: ReadonlyMap<string, string>) {
  return (refusal: Refusal) => later.parts ? later.parts.refusalText(t, refusal, names)
    : refusal.code === "unreachable" ? t("unreachable") : refusal.error;
}

/** A sheet asked for before its part arrived: it waits for it, or says the page cannot reach it. */
function PartPending({ later, t, onClose }: { later: Later; t: Texts; onClose: () => void }) {
  return (
    <div data-testid="part-pending" className="fixed inset-x-0 bottom-0 z-30 rounded-t-2xl bg-white p-4 text-center shadow-lg dark:bg-stone-900">
      <p role="status" className="mb-3">{later.failed ? t("unreachable") : t("loading_part")}</p>
      <div className="flex gap-2">
        <button type="button" onClick={onClose} className="min-h-12 flex-1 rounded-xl border border-stone-300 px-4 font-medium dark:border-stone-600">{t("close")}</button>
        {later.failed && <button type="button" className={`${primaryButton} flex-1`} onClick={later.retry}>{t("retry")}</button>}
      </div>
    </div>
  );
}

function Notice({ text, action }: { text: string; action?: { label: string; run: () => void } }) {
  return (
    <main className="flex min-h-dvh flex-col items-center justify-center gap-4 p-6 text-center">
      <p role="status" className="text-lg">{text}</p>
      {action && <button type="button" className={`${primaryButton} max-w-xs`} onClick={action.run}>{action.label}</button>}
    </main>
  );
}

export function App({ token }: { token: string | null }) {
  const language = chooseLanguage(PAGE_LANGUAGES, null, phoneLanguages()).language;
  useDocumentLanguage(language);
  const t = textsFor(language);
  if (!token) return <Notice text={t("not_found")} />;
  return <TablePage token={token} />;
}

function TablePage({ token }: { token: string }) {
  const session = useTableSession(token);
  const later = useLaterParts();
  const { table, phase, reload } = session;
  const [chosenLanguage, setChosenLanguage] = useState<string | null>(null);
  // Until the store's languages are known, the page speaks the phone's language where it can.
  const choice = table ? chooseLanguage(table.merchant.supported_languages, table.merchant.default_language_code, phoneLanguages())
    : chooseLanguage(PAGE_LANGUAGES, null, phoneLanguages());
  const language = chosenLanguage ?? choice.language;
  useDocumentLanguage(language);
  const t = textsFor(language);

  if (phase.kind === "ended") {
    const again = { label: t("retry"), run: () => window.location.reload() };
    if (session.order && table && later.parts) return <later.parts.EndedOrder order={session.order} table={table} language={language} t={t} again={again} />;
    return session.order && table && !later.failed ? <Notice text={t("loading_part")} /> : <Notice text={t("session_ended")} action={again} />;
  }
  if (phase.kind === "moved" && table) {
    if (later.parts) return <later.parts.MovedOrder order={session.order} table={table} movedTo={phase.table} live={session.live} language={language} t={t} />;
    return later.failed ? <Notice text={t("unreachable")} action={{ label: t("retry"), run: later.retry }} /> : <Notice text={t("loading_part")} />;
  }
  if (phase.kind === "loading" && !table) return <Notice text={t("loading")} />;
  if (phase.kind === "failed") {
    const unknown = phase.refusal.code === "table_not_found";
    return <Notice text={unknown ? t("not_found") : t("load_failed", { message: wording(later, t)(phase.refusal) })} action={{ label: t("retry"), run: reload }} />;
  }
  if (!table) return null;
  return (
    <Menu
      table={table}
      language={language}
      languages={choice.offered}
      onLanguage={setChosenLanguage}
      t={t}
      session={session}
      later={later}
    />
  );
}

function Menu({ table, language, languages, onLanguage, t, session, later }: {
  table: DinerTable;
  language: string;
  languages: string[];
  onLanguage: (language: string) => void;
  t: Texts;
  session: ReturnType<typeof useTableSession>;
  later: Later;
}) {
  const { live, order, requests, checkingCalls, cart, you, cartWrites, addToCart, setLineQuantity, round, sendRound, callStaff } = session;
  const money = useMemo(() => localeMoneyFormat(language, table.merchant.currency_code), [language, table.merchant.currency_code]);
  const [item, setItem] = useState<MenuItem | null>(null);
  const [sheet, setSheet] = useState<"cart" | "staff" | null>(null);
  const { categories, items } = table.menu;
  const sections = categories
    .map((c) => ({ category: c, text: translated(c, language), items: items.filter((i) => i.category_id === c.id) }))
    .filter((s) => s.items.length > 0);
  const count = cart?.lines.reduce((sum, l) => sum + l.quantity, 0) ?? 0;
  const names = useMemo(() => menuNames(table.menu, language), [table.menu, language]);
  const describe = wording(later, t, names);
  const tableName = table.table.display_name || table.table.table_number;

  const send = async (leaveOut: string[]) => {
    if (await sendRound(leaveOut)) setSheet(null);
  };
  const roundOnItsWay = round.kind === "sending" || round.kind === "checking";

  return (
    <div className="min-h-dvh pb-28">
      <header className="relative">
        {table.merchant.cover_image_url && <img src={table.merchant.cover_image_url} alt="" className="h-32 w-full object-cover" />}
        <div className="flex items-center gap-3 px-3 py-2">
          {table.merchant.logo_url && <img src={table.merchant.logo_url} alt="" className="h-11 w-11 rounded-full object-cover" />}
          <div className="min-w-0 flex-1">
            <h1 className="truncate text-lg font-bold">{table.merchant.name}</h1>
            <p className="text-sm text-stone-500 dark:text-stone-400">
              {t("table", { name: tableName })}
              {!live && <span className="ml-2 text-xs">· {t("live_off")}</span>}
            </p>
          </div>
          {languages.length > 1 && (
            <select
              aria-label={t("language")}
              value={language}
              onChange={(e) => onLanguage(e.target.value)}
              className="h-11 rounded-lg border border-stone-300 bg-transparent px-2 dark:border-stone-600"
            >
              {languages.map((tag) => <option key={tag} value={tag}>{LANGUAGE_NAMES[tag] ?? tag}</option>)}
            </select>
          )}
        </div>
      </header>

      <nav aria-label={t("categories")} className="sticky top-0 z-10 flex gap-2 overflow-x-auto bg-stone-50/95 px-3 py-2 dark:bg-stone-950/95">
        {sections.map((s) => (
          <a key={s.category.id} href={`#c-${s.category.id}`} className="flex h-11 shrink-0 items-center rounded-full border border-stone-300 px-4 text-sm dark:border-stone-600">
            {s.text.name}
          </a>
        ))}
      </nav>

      {order && <OrderPanel order={order} t={t} money={money} names={names} />}

      {sections.map((s) => (
        <section key={s.category.id} id={`c-${s.category.id}`} className="scroll-mt-16 px-3 pt-3">
          <h2 className="mb-2 text-xl font-bold">{s.text.name}</h2>
          <ul className="grid gap-2">
            {s.items.map((i) => {
              const text = translated(i, language);
              return (
                <li key={i.id}>
                  <button
                    type="button"
                    disabled={!i.is_available}
                    onClick={() => setItem(i)}
                    data-item={i.name}
                    className="flex min-h-22 w-full gap-3 rounded-xl bg-white p-2 text-left shadow-sm disabled:opacity-60 dark:bg-stone-900"
                  >
                    {i.image_url && <img src={i.image_url} alt="" loading="lazy" className="h-18 w-18 shrink-0 rounded-lg object-cover" />}
                    <span className="min-w-0 flex-1">
                      <span className="block font-semibold">{text.name}</span>
                      {text.description && <span className="line-clamp-2 block text-sm text-stone-500 dark:text-stone-400">{text.description}</span>}
                      <span className="mt-1 flex items-center gap-2 text-sm">
                        <span className="tabular-nums font-medium">{money(i.price)}</span>
                        {!i.is_available && <span className="rounded bg-stone-200 px-1.5 text-xs font-semibold dark:bg-stone-700">{t("sold_out")}</span>}
                        {i.is_spicy && <span className="text-xs text-red-700 dark:text-red-400">{t("spicy")}</span>}
                      </span>
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      ))}

      <div className="fixed inset-x-0 bottom-0 z-20 border-t border-stone-200 bg-white/95 p-3 dark:border-stone-800 dark:bg-stone-900/95">
        {cartWrites.refused ? <p role="alert" data-testid="cart-refused" className="mb-2 text-sm text-red-600 dark:text-red-400">{t("cart_refused", { message: describe(cartWrites.refused) })}</p>
          : cartWrites.checking && <p role="status" className="mb-2 text-sm text-orange-700 dark:text-orange-400">{t("cart_checking")}</p>}
        <div className="flex gap-2">
        <button type="button" onClick={() => setSheet("staff")} className="min-h-12 max-w-[40%] shrink-0 rounded-xl border border-stone-300 px-3 py-1 text-sm leading-tight font-medium dark:border-stone-600">
          {t("call_staff")}
        </button>
        <button
          type="button"
          disabled={count === 0 && !roundOnItsWay}
          onClick={() => setSheet("cart")}
          data-round={round.kind}
          className={`${primaryButton} min-w-0 flex-1`}
        >
          {round.kind === "checking" ? t("checking_round")
            : round.kind === "sent" && count === 0 ? t("round_sent")
              : t("view_cart", { count })}
        </button>
        </div>
      </div>

      {(item || sheet) && !later.parts && <PartPending later={later} t={t} onClose={() => {
        setItem(null);
        setSheet(null);
      }} />}
      {item && later.parts && (
        <later.parts.ItemSheet
          item={item}
          {...translated(item, language)}
          language={language}
          t={t}
          money={money}
          onClose={() => setItem(null)}
          onAdd={(line) => {
            void addToCart(line);
            setItem(null);
          }}
        />
      )}
      {sheet === "cart" && later.parts && (
        <later.parts.CartSheet cart={cart} items={items} language={language} you={you} saving={cartWrites.pending > 0} round={round} t={t} money={money} describe={describe} onClose={() => setSheet(null)} onSend={send} onQuantity={(id, q) => void setLineQuantity(id, q)} />
      )}
      {sheet === "staff" && later.parts && <later.parts.StaffSheet t={t} describe={describe} requests={requests} checking={checkingCalls} onCall={callStaff} onClose={() => setSheet(null)} />}
    </div>
  );
}
