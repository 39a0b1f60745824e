// The start screen: this month's collections, the year's and all-time
// figures, the actions needed, the last six months, the directory counts and
// the newest receipts. Four loads run at once and each draws as it arrives.
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { exportXlsx, listReceipts, saveDialog, type Receipt, type Reminders, type Stats } from '../../commands';
import { barPercent, formatCompactCurrency, formatCurrency, formatDateLabel, formatMonthLabel, roundHalfUp } from '../../format';
import {
  BarChartIcon,
  BellIcon,
  Button,
  CalendarIcon,
  Card,
  ChevronRightIcon,
  cx,
  DownloadIcon,
  EmptyState,
  PlusIcon,
  ReceiptIcon,
  SectionTitle,
  TargetIcon,
  type IconProps,
} from '../../kit';
import { useReceiptActions } from '../receipts/useReceiptActions';
import { FitText } from './FitText';
import { RecentReceiptRow } from './RecentReceiptRow';
import { takeDashboardLoads } from './startLoads';
import {
  actionsCount,
  avatarLetter,
  backupTitle,
  currentMonthTitle,
  deadlinePill,
  greetingHeading,
  greetingName,
  monthPanelLine,
  receiptCount,
  receiptLoad,
  receiptsCaption,
  reportFileName,
  type UnpaidSummary,
} from './rules';

export interface DashboardScreenProps {
  onNewReceipt: () => void;
  onOpenReceipt: (receipt: Receipt) => void;
  onViewAll: () => void;
  onOpenDirectory: () => void;
  onOpenSettings: () => void;
  onBillPerson: (person: { name: string; contact: string }) => void;
}

const reportMessageMs = 4000;

/** The receipt strip behind the month's figure: zig-zag foot, three lines, a tick. */
function ReceiptArt() {
  return (
    <svg
      viewBox="0 0 200 260"
      aria-hidden="true"
      className="pointer-events-none absolute top-1/2 -right-4 h-[210%] -translate-y-1/2 opacity-[0.06]"
      fill="none"
      stroke="currentColor"
      strokeWidth="3"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M30 12h140v228l-17.5-12-17.5 12-17.5-12L100 240l-17.5-12L65 240l-17.5-12L30 240z" />
      <path d="M58 62h84M58 94h84M58 126h52" />
      <circle cx="128" cy="180" r="24" />
      <path d="m117 180 8 8 15-16" />
    </svg>
  );
}

function StatCard({ id, icon: Icon, label, value, caption }: { id: string; icon: (p: IconProps) => ReactNode; label: string; value: string; caption: string }) {
  return (
    <div className="min-w-0" data-stat={id}>
    <Card className="h-full p-5">
      <div className="flex items-center gap-2">
        <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-md bg-mint-soft text-mint-deep">
          <Icon size={12} />
        </span>
        <div data-stat-label="" className="min-w-0 text-[10px] font-medium uppercase tracking-[0.14em] text-paper-faint">
          {label}
        </div>
      </div>
      <FitText text={value} size={26} least={14} part="value" className="tabular mt-3 font-display font-medium leading-none text-paper" />
      <div data-stat-caption="" className="mt-1.5 text-xs text-paper-faint">
        {caption}
      </div>
    </Card>
    </div>
  );
}

const textButton = 'shrink-0 rounded-lg px-3 py-1.5 text-xs font-medium text-mint-deep transition-colors hover:bg-mint-soft';

function ActionRow({ title, sub, control }: { title: ReactNode; sub: ReactNode; control: ReactNode }) {
  return (
    <div className="ledger-row flex items-center justify-between gap-3 px-5 py-3" data-action-row="">
      <div className="min-w-0">
        <div className="flex min-w-0 items-baseline text-sm text-paper" data-title="">
          {title}
        </div>
        <div className="text-xs text-paper-faint" data-sub="">
          {sub}
        </div>
      </div>
      {control}
    </div>
  );
}

function LinkButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="inline-flex items-center text-xs font-medium text-mint-deep hover:underline">
      {children}
      <ChevronRightIcon size={11} />
    </button>
  );
}

const dash = '—';

export function DashboardScreen({ onNewReceipt, onOpenReceipt, onViewAll, onOpenDirectory, onOpenSettings, onBillPerson }: DashboardScreenProps) {
  const [stats, setStats] = useState<Stats | null>(null);
  const [reminders, setReminders] = useState<Reminders | null>(null);
  const [recent, setRecent] = useState<Receipt[]>([]);
  const [unpaid, setUnpaid] = useState<UnpaidSummary>({ count: 0, sum: 0 });
  const [name, setName] = useState('');
  const [message, setMessage] = useState<string | null>(null);
  const actionCard = useRef<HTMLDivElement | null>(null);
  const timers = useRef<number[]>([]);

  const showReceipts = useCallback((receipts: Promise<Receipt[]>) => {
    receipts.then(
      (all) => {
        const load = receiptLoad(all);
        setRecent(load.recent);
        setUnpaid(load.unpaid);
      },
      (reason: unknown) => console.error(reason),
    );
  }, []);

  useEffect(() => {
    const loads = takeDashboardLoads();
    loads.stats.then(setStats, (reason: unknown) => console.error(reason));
    loads.reminders.then(setReminders, (reason: unknown) => console.error(reason));
    loads.profile.then(
      (profile) => setName(greetingName(typeof profile.name === 'string' ? profile.name : '')),
      () => undefined,
    );
    showReceipts(loads.receipts);
  }, [showReceipts]);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach((t) => window.clearTimeout(t));
  }, []);

  const downloadReport = async () => {
    let text: string;
    try {
      const path = await saveDialog({
        title: 'Save collection report',
        defaultPath: reportFileName(new Date()),
        filters: [{ name: 'Excel workbook', extensions: ['xlsx'] }],
      });
      if (path === null) return;
      await exportXlsx(path);
      text = 'Report saved.';
    } catch (reason) {
      console.error(reason);
      text = 'Could not save the report.';
    }
    setMessage(text);
    // Clears whatever message shows when it fires, a later one included.
    timers.current.push(window.setTimeout(() => setMessage(null), reportMessageMs));
  };

  // The dashboard has no line for an action's outcome: a failure goes to the console.
  const actions = useReceiptActions();
  useEffect(() => {
    if (actions.message !== null) console.error(actions.message);
  }, [actions.message]);
  const markPaid = async (receipt: Receipt) => {
    actions.setMessage(null);
    if (await actions.setPaid(receipt, true)) showReceipts(listReceipts());
  };

  const count = actionsCount(reminders, unpaid);
  const backup = backupTitle(reminders);
  const now = new Date();
  const heading = greetingHeading(now.getHours(), name);
  const barMax = Math.max(1, ...(stats?.monthly ?? []).map((m) => m.amount));
  const monthly = stats?.monthly ?? [];

  const scrollToActions = () => actionCard.current?.scrollIntoView({ behavior: 'smooth', block: 'center' });

  return (
    <div className="view-enter mx-auto max-w-[1400px]">
      <div className="flex items-center justify-between">
        <div>
          <h1 className="font-display text-2xl font-medium text-paper">{heading}</h1>
          <p className="mt-0.5 text-sm text-paper-dim">Here&apos;s your collection overview</p>
        </div>
        <div className="flex items-center gap-3">
          <button
            type="button"
            aria-label={`${count} actions needed`}
            onClick={scrollToActions}
            className="relative flex h-9 w-9 items-center justify-center rounded-full border border-line bg-surface text-paper-dim transition-colors hover:text-paper"
          >
            <BellIcon />
            {count > 0 && (
              <span
                aria-hidden="true"
                data-testid="actions-badge"
                className="tabular absolute -top-0.5 -right-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-mint-deep px-1 font-mono text-[9px] font-medium text-white"
              >
                {count}
              </span>
            )}
          </button>
          <div
            aria-hidden="true"
            data-testid="avatar"
            className="flex h-9 w-9 items-center justify-center rounded-full bg-mint-deep font-display text-sm font-medium text-white"
          >
            {avatarLetter(name)}
          </div>
        </div>
      </div>

      <div className="mt-6 grid gap-5" style={{ gridTemplateColumns: 'minmax(0, 1fr) 300px' }}>
        <div className="@container min-w-0">
          <section
            aria-label="This month"
            className="relative overflow-hidden rounded-xl bg-forest px-9 py-8 text-on-forest"
          >
            <ReceiptArt />
            <div className="relative">
              <div className="flex items-center justify-between gap-3">
                <div className="font-mono text-[11px] font-medium uppercase tracking-[0.2em] text-on-forest-dim">
                  Collected · {currentMonthTitle(now)}
                </div>
                <button
                  type="button"
                  onClick={() => void downloadReport()}
                  className="inline-flex items-center gap-1 rounded-lg border border-on-forest-dim/40 px-3 py-1.5 text-xs font-medium text-on-forest transition-colors hover:bg-white/10"
                >
                  <DownloadIcon size={12} /> Download Report
                </button>
              </div>
              <div data-testid="month-amount" className="tabular mt-4 font-display text-[64px] font-medium leading-none tracking-[-0.025em]">
                {stats ? formatCurrency(stats.month_amount) : dash}
              </div>
              <div data-testid="month-line" className="mt-3 text-sm text-on-forest-dim">
                {monthPanelLine(stats, message)}
              </div>
            </div>
          </section>

          {/* The cards reflow rather than shrink their figures: one a row in a
              narrow column (large text in a small window), two, then four
              once the column holds four at full size. */}
          <div className="mt-5 grid grid-cols-1 gap-5 @min-[20rem]:grid-cols-2 @min-[52rem]:grid-cols-4">
            <StatCard id="fy" icon={CalendarIcon} label={stats?.fy_label ?? 'This FY'} value={stats ? formatCurrency(stats.fy_amount) : dash} caption="since 1 April" />
            <StatCard id="all-time" icon={BarChartIcon} label="All-time" value={stats ? formatCurrency(stats.total_amount) : dash} caption="total collected" />
            <StatCard id="average" icon={TargetIcon} label="Average" value={stats ? formatCurrency(roundHalfUp(stats.avg_amount)) : dash} caption="per receipt" />
            <StatCard id="receipts" icon={ReceiptIcon} label="Receipts" value={stats ? String(stats.total_count - stats.void_count) : dash} caption={receiptsCaption(stats)} />
          </div>
        </div>

        <Card className="flex flex-col items-center justify-center p-6 text-center">
          <div className="flex h-16 w-16 items-center justify-center rounded-full bg-mint-soft text-mint-deep">
            <ReceiptIcon size={26} strokeWidth={1.4} />
          </div>
          <div className="mt-5 font-display text-lg font-medium text-paper">Add a new receipt</div>
          <div className="mt-1 text-sm text-paper-faint">Keep your records organized</div>
          <Button className="mt-5 w-full" title="Ctrl+N" onClick={onNewReceipt}>
            <PlusIcon /> New Receipt
          </Button>
        </Card>
      </div>

      {count > 0 && (
        <div ref={actionCard} className="mt-5" data-testid="action-needed">
          <Card className="overflow-hidden">
            <div className="flex items-center justify-between px-5 pt-4 pb-1">
              <SectionTitle>Action needed</SectionTitle>
              <span className="tabular flex h-5 min-w-5 items-center justify-center rounded-full bg-mint-soft px-1.5 font-mono text-[10px] font-medium text-mint-deep">
                {count}
              </span>
            </div>
            {backup !== null && (
              <ActionRow
                title={backup}
                sub="One file copy protects every receipt on record."
                control={
                  <button
                    type="button"
                    onClick={onOpenSettings}
                    className="shrink-0 rounded-lg bg-mint-deep px-3 py-1.5 text-xs font-medium text-white transition-colors hover:bg-mint"
                  >
                    Backup now
                  </button>
                }
              />
            )}
            {unpaid.count > 0 && (
              <ActionRow
                title={
                  <>
                    {`${unpaid.count} unpaid receipt${unpaid.count === 1 ? '' : 's'}`}
                    <span className="ml-2 font-medium text-amber">{`${formatCurrency(unpaid.sum)} outstanding`}</span>
                  </>
                }
                sub="Dues to collect — mark each paid once the money arrives."
                control={
                  <button type="button" onClick={onViewAll} className={textButton}>
                    Review
                  </button>
                }
              />
            )}
            {reminders?.deadlines.map((d) => {
              const pill = deadlinePill(d.days_left);
              return (
                <ActionRow
                  key={`${d.date} ${d.label}`}
                  title={d.label}
                  sub={formatDateLabel(d.date)}
                  control={
                    <span
                      data-pill={pill.urgent ? 'urgent' : 'soon'}
                      className={cx(
                        'tabular shrink-0 rounded-full px-2.5 py-1 font-mono text-xs font-medium',
                        pill.urgent ? 'bg-void/10 text-void' : 'bg-amber-soft text-amber',
                      )}
                    >
                      {pill.text}
                    </span>
                  }
                />
              );
            })}
            {reminders?.due_clients.map((person) => (
              <ActionRow
                key={person.id}
                title={
                  <>
                    <span className="min-w-0 truncate">{person.name}</span>
                    <span className="ml-2 shrink-0 text-xs font-normal text-paper-faint">due for follow-up</span>
                  </>
                }
                sub={`last billed ${formatDateLabel(person.last_date)} · ${person.days_since} days ago`}
                control={
                  <button type="button" onClick={() => onBillPerson({ name: person.name, contact: person.contact })} className={textButton}>
                    Bill
                  </button>
                }
              />
            ))}
          </Card>
        </div>
      )}

      <div className="mt-5 grid gap-5" style={{ gridTemplateColumns: 'minmax(0, 1fr) 300px' }}>
        <Card className="min-w-0 p-5">
          <div className="flex items-baseline justify-between">
            <SectionTitle>Last 6 months</SectionTitle>
            <span className="flex items-center gap-1.5 text-[11px] text-paper-faint">
              <span className="h-1.5 w-1.5 rounded-full bg-mint-deep" /> collections
            </span>
          </div>
          {/* The bars' heights are shares of the 9rem area alone; a label rides
              above its bar, so the tallest one's label needs the band above. */}
          <div className="mt-4 pt-[calc(9px+0.375rem)]">
            <div className="flex h-36 gap-4 border-b border-dashed border-line-strong pb-px" data-testid="month-bars">
              {monthly.map((point, i) => {
                const height = barPercent(point.amount, barMax, 5);
                const current = i === monthly.length - 1;
                return (
                  <div
                    key={point.month}
                    data-month={point.month}
                    title={`${formatMonthLabel(point.month)}: ${formatCurrency(point.amount)} · ${receiptCount(point.count)}`}
                    className="relative min-w-0 flex-1"
                  >
                    {height !== null && (
                      <>
                        <span
                          className="tabular absolute inset-x-0 text-center font-mono text-[9px] leading-none whitespace-nowrap text-paper-faint transition-[bottom]"
                          style={{ bottom: `calc(${height}% + 0.375rem)` }}
                        >
                          {formatCompactCurrency(point.amount)}
                        </span>
                        <div
                          data-bar=""
                          className={cx(
                            'absolute bottom-0 left-[20%] w-3/5 rounded-t-[4px] transition-[height]',
                            current ? 'bg-mint-deep' : 'bg-mint-deep/15',
                          )}
                          style={{ height: `${height}%` }}
                        />
                      </>
                    )}
                  </div>
                );
              })}
            </div>
          </div>
          <div className="mt-1.5 flex gap-4">
            {monthly.map((point, i) => (
              <div
                key={point.month}
                className={cx(
                  'min-w-0 flex-1 text-center font-mono text-[10px] uppercase',
                  i === monthly.length - 1 ? 'font-medium text-paper' : 'text-paper-faint',
                )}
              >
                {formatMonthLabel(point.month)}
              </div>
            ))}
          </div>
        </Card>

        <Card className="flex flex-col p-5">
          <SectionTitle>Directory</SectionTitle>
          <dl className="mt-3 flex flex-col gap-2.5" data-testid="directory-counts">
            {(
              [
                ['People', stats?.client_count],
                ['Organisations', stats?.org_count],
                ['Places', stats?.place_count],
              ] as const
            ).map(([label, value], i) => (
              <div key={label} className={cx('flex items-baseline justify-between', i < 2 && 'border-b border-line pb-2.5')}>
                <dt className="text-sm text-paper-dim">{label}</dt>
                <dd className="tabular font-display text-lg font-medium text-paper">{value ?? dash}</dd>
              </div>
            ))}
          </dl>
          <div className="mt-2">
            <LinkButton onClick={onOpenDirectory}>View directory </LinkButton>
          </div>
        </Card>
      </div>

      <Card className="mt-5 overflow-hidden">
        <div className="flex items-center justify-between px-5 pt-4 pb-2">
          <SectionTitle>Recent receipts</SectionTitle>
          <LinkButton onClick={onViewAll}>View all receipts </LinkButton>
        </div>
        {recent.length === 0 ? (
          <EmptyState title="The ledger is empty" hint="Create the first receipt to get started." />
        ) : (
          <div data-testid="recent-receipts">
            {recent.map((r, i) => (
              <RecentReceiptRow key={r.id} receipt={r} index={i} onOpen={onOpenReceipt} onMarkPaid={(x) => void markPaid(x)} />
            ))}
          </div>
        )}
      </Card>
    </div>
  );
}
