// The frame around every screen: the sidebar with the brand, "New Receipt",
// the navigation and the theme switch, and the main area holding the one
// screen of the current view.
import { useCallback, useEffect, useLayoutEffect, useState } from 'react';
import { cx, MoonIcon, PlusIcon } from '../kit';
import { AnalyticsScreen } from '../screens/analytics/AnalyticsScreen';
import { DashboardScreen } from '../screens/dashboard/DashboardScreen';
import { DirectoryScreen } from '../screens/directory/DirectoryScreen';
import { ReceiptForm } from '../screens/receipt-form/ReceiptForm';
import { ReceiptDetail } from '../screens/receipts/ReceiptDetail';
import { ReceiptsList } from '../screens/receipts/ReceiptsList';
import { SettingsScreen } from '../screens/settings/SettingsScreen';
import { TemplatesScreen } from '../screens/templates/TemplatesScreen';
import { UpdateToast } from '../update/UpdateToast';
import { applyTheme, loadTheme, type Theme } from '../stores';
import { onLedgerFoundDamaged } from './ledgerCheck';
import { navGroups } from './navGroups';
import {
  billPerson,
  detailView,
  editView,
  highlightedNav,
  initialView,
  isNewReceiptShortcut,
  newReceiptView,
  savedView,
  screenKey,
  type PlainViewName,
  type ViewState,
} from './viewState';
import type { ReceiptPrefill } from '../screens/receipt-form/prefill';

function LeafMark() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      <path d="M2.5 13.5C2.5 7 6.5 2.8 13.5 2.5 13.2 9.5 9 13.5 2.5 13.5Z" fill="var(--t-mint-deep)" />
      <path d="M3.5 12.5 10 6" stroke="var(--t-ink)" strokeWidth="1.4" strokeLinecap="round" fill="none" />
    </svg>
  );
}

function Brand() {
  return (
    <div className="flex items-center gap-2.5 px-1">
      <div className="flex h-8 w-8 items-center justify-center rounded-lg bg-mint-soft">
        <LeafMark />
      </div>
      <div>
        <div className="font-display text-lg font-medium leading-tight text-paper">Quorvi</div>
        <div className="text-[11px] leading-tight text-paper-faint">Billing Ledger</div>
      </div>
    </div>
  );
}

function NavButton({ label, icon: Icon, active, onClick }: { label: string; icon: (typeof navGroups)[number]['items'][number]['icon']; active: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      aria-current={active ? 'page' : undefined}
      className={cx(
        'relative flex w-full items-center gap-2.5 rounded-lg px-3 py-2 text-left text-sm transition-colors',
        active ? 'bg-mint-soft font-medium text-mint-deep' : 'text-paper-dim hover:bg-surface-2 hover:text-paper',
      )}
    >
      {active && <span aria-hidden="true" className="absolute inset-y-2 left-0 w-0.5 rounded-full bg-mint-deep" />}
      <Icon className={active ? 'text-mint-deep' : 'text-paper-faint'} />
      {label}
    </button>
  );
}

function ThemeSwitch({ theme, onToggle }: { theme: Theme; onToggle: () => void }) {
  const dark = theme === 'dark';
  return (
    <button
      type="button"
      aria-pressed={dark}
      onClick={onToggle}
      className="flex w-full items-center justify-between rounded-full border border-line bg-ink px-4 py-2 text-xs text-paper-dim transition-colors hover:text-paper"
    >
      <span className="flex items-center">
        <MoonIcon />
        &nbsp;{dark ? 'Go Light' : 'Go Dark'}
      </span>
      <span aria-hidden="true" className={cx('relative h-4 w-7 rounded-full transition-colors', dark ? 'bg-mint-deep' : 'bg-line-strong')}>
        <span className={cx('absolute top-0.5 h-3 w-3 rounded-full bg-surface transition-all', dark ? 'left-3.5' : 'left-0.5')} />
      </span>
    </button>
  );
}

export function AppShell() {
  const [view, setView] = useState<ViewState>(initialView);
  const [theme, setTheme] = useState<Theme>(loadTheme);
  const [reloadCounter, setReloadCounter] = useState(0);

  // A ledger found damaged after the first screen was drawn: that screen
  // loads again and shows the failure where its figures were.
  useEffect(() => onLedgerFoundDamaged(() => setReloadCounter((n) => n + 1)), []);

  // Before the first paint, so a dark start never flashes light.
  useLayoutEffect(() => applyTheme(theme), [theme]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isNewReceiptShortcut(event)) return;
      event.preventDefault();
      setView(newReceiptView());
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const go = useCallback((name: PlainViewName) => setView({ name }), []);
  const toDetail = useCallback((receipt: Parameters<typeof detailView>[0]) => setView(detailView(receipt)), []);
  const toDuplicate = useCallback((prefill: ReceiptPrefill) => setView({ name: 'new', prefill }), []);
  const toBill = useCallback((person: { name: string; contact: string }) => setView(billPerson(person)), []);

  const highlighted = highlightedNav(view);
  const key = screenKey(view, reloadCounter);

  let screen;
  switch (view.name) {
    case 'dashboard':
      screen = (
        <DashboardScreen
          key={key}
          onNewReceipt={() => setView(newReceiptView())}
          onOpenReceipt={toDetail}
          onViewAll={() => go('list')}
          onOpenDirectory={() => go('directory')}
          onOpenSettings={() => go('settings')}
          onBillPerson={toBill}
        />
      );
      break;
    case 'new': {
      const wasEdit = view.edit !== undefined;
      screen = (
        <ReceiptForm
          key={key}
          prefill={view.prefill}
          edit={view.edit}
          onCreated={(receipt) => setView(savedView(receipt, wasEdit))}
          onCancel={() => go('dashboard')}
        />
      );
      break;
    }
    case 'list':
      screen = <ReceiptsList key={key} onOpen={toDetail} onDuplicate={toDuplicate} />;
      break;
    case 'detail':
      screen = (
        <ReceiptDetail
          key={key}
          receipt={view.receipt}
          justCreated={view.justCreated}
          onBack={() => go('list')}
          onDuplicate={toDuplicate}
          onEdit={(receipt) => setView(editView(receipt))}
        />
      );
      break;
    case 'directory':
      screen = <DirectoryScreen key={key} onBillClient={toBill} />;
      break;
    case 'analytics':
      screen = <AnalyticsScreen key={key} />;
      break;
    case 'templates':
      screen = <TemplatesScreen key={key} />;
      break;
    case 'settings':
      screen = (
        <SettingsScreen
          key={key}
          theme={theme}
          onThemeChange={setTheme}
          onDataRestored={() => setReloadCounter((n) => n + 1)}
        />
      );
      break;
  }

  return (
    <div className="flex h-full">
      <aside className="flex w-60 shrink-0 flex-col border-r border-line bg-surface px-4 py-6">
        <Brand />
        <button
          type="button"
          title="Ctrl+N"
          onClick={() => setView(newReceiptView())}
          className="mt-6 flex items-center justify-center gap-2 rounded-[10px] bg-mint-deep px-3 py-2.5 text-sm font-medium text-white shadow-small transition-colors hover:bg-mint active:translate-y-px"
        >
          <PlusIcon /> New Receipt
        </button>
        <nav aria-label="Main" className="mt-7 flex flex-col gap-6">
          {navGroups.map((group) => (
            <div key={group.group}>
              <div className="px-3 pb-1.5 text-[10px] font-medium uppercase tracking-[0.14em] text-paper-faint">{group.group}</div>
              <div className="flex flex-col gap-0.5">
                {group.items.map((item) => (
                  <NavButton
                    key={item.key}
                    label={item.label}
                    icon={item.icon}
                    active={item.key === highlighted}
                    onClick={() => go(item.key)}
                  />
                ))}
              </div>
            </div>
          ))}
        </nav>
        <div className="mt-auto pt-6">
          <ThemeSwitch theme={theme} onToggle={() => setTheme((t) => (t === 'dark' ? 'light' : 'dark'))} />
        </div>
      </aside>
      <main className="min-w-0 flex-1 overflow-y-auto p-8" data-view={view.name} data-screen={key}>
        {screen}
      </main>
      <UpdateToast />
    </div>
  );
}
