// The current financial year: its total, a bar per month, how the money
// came in, the top organisations and the top clients. Read only.
import { useEffect, useState } from 'react';
import { errorText, getAnalytics, type Analytics } from '../../commands';
import { barPercent, formatCompactCurrency, formatCurrency, formatDateLabel, formatMonthLabel } from '../../format';
import { Card, cx, EmptyState, LoadFailure, SectionTitle } from '../../kit';
import { receiptCount } from '../dashboard/rules';
import { clientTracks, modeClass, modeShares } from './rules';

function MonthBars({ months }: { months: Analytics['fy_months'] }) {
  const maximum = Math.max(1, ...months.map((m) => m.amount));
  return (
    <div className="mt-4 flex h-36 gap-2" data-testid="fy-bars">
      {months.map((point, i) => {
        const height = barPercent(point.amount, maximum, 6);
        const last = i === months.length - 1;
        return (
          <div
            key={point.month}
            data-month={point.month}
            title={`${formatMonthLabel(point.month)}: ${formatCurrency(point.amount)} · ${receiptCount(point.count)}`}
            className="flex min-w-0 flex-1 flex-col items-center gap-1"
          >
            {/* Heights are shares of the space between the label band at the
                top and the month label, so the tallest label stays in the row. */}
            <div className="relative mt-[calc(9px+0.25rem)] min-h-0 w-full flex-1">
              <span
                className="tabular absolute inset-x-0 text-center font-mono text-[9px] leading-none whitespace-nowrap text-paper-faint"
                style={{ bottom: `calc(${height ?? 0}% + 0.25rem)` }}
              >
                {height === null ? '' : formatCompactCurrency(point.amount)}
              </span>
              {height === null ? (
                <div data-flat="" className="absolute inset-x-0 bottom-0 border-t border-dashed border-line-strong" />
              ) : (
                <div
                  data-bar=""
                  className={cx('absolute bottom-0 left-[10%] w-4/5 rounded-t-[4px]', last ? 'bg-mint-deep' : 'bg-mint-deep/15')}
                  style={{ height: `${height}%` }}
                />
              )}
            </div>
            <span className={cx('font-mono text-[10px] uppercase', last ? 'font-medium text-paper' : 'text-paper-faint')}>
              {formatMonthLabel(point.month)}
            </span>
          </div>
        );
      })}
    </div>
  );
}

function ModeSplitCard({ split }: { split: Analytics['mode_split'] }) {
  const shares = modeShares(split);
  return (
    <Card className="p-5">
      <SectionTitle>How money comes in</SectionTitle>
      <div className="mt-3 flex h-3 w-full overflow-hidden rounded-full bg-surface-2" data-testid="mode-bar">
        {shares.map((m) => (
          <div
            key={m.mode}
            data-mode={m.mode}
            title={`${m.mode}: ${formatCurrency(m.amount)}`}
            className={cx('h-full', modeClass(m.mode))}
            style={{ width: `${m.share}%` }}
          />
        ))}
      </div>
      <div className="mt-3 flex flex-col gap-2" data-testid="mode-rows">
        {shares.map((m) => (
          <div key={m.mode} className="flex items-center justify-between text-sm">
            <span className="flex min-w-0 items-center gap-2 text-paper-dim">
              <span className={cx('h-2.5 w-2.5 shrink-0 rounded-sm', modeClass(m.mode))} />
              <span className="truncate">{m.mode}</span>
              <span className="font-mono text-[10px] text-paper-faint">×{m.count}</span>
            </span>
            <span className="shrink-0">
              <span className="tabular font-mono text-paper">{formatCurrency(m.amount)}</span>
              <span className="ml-1.5 text-[10px] text-paper-faint">{m.label}</span>
            </span>
          </div>
        ))}
      </div>
    </Card>
  );
}

function TopOrgsCard({ orgs }: { orgs: Analytics['top_orgs'] }) {
  return (
    <Card className="p-5">
      <SectionTitle>Top organisations</SectionTitle>
      {orgs.length === 0 ? (
        <p className="mt-3 text-sm text-paper-faint">
          No organisation-linked billing this FY. Link people to organisations in the Directory to see it split here.
        </p>
      ) : (
        <div className="mt-3 flex flex-col gap-2" data-testid="org-rows">
          {orgs.map((org, i) => (
            <div key={`${i} ${org.name}`} className="flex items-baseline justify-between gap-3 text-sm">
              <span className="min-w-0 truncate">
                <span className="text-paper-dim">{org.name}</span>
                <span className="ml-1.5 font-mono text-[10px] text-paper-faint">×{org.count}</span>
              </span>
              <span className="tabular shrink-0 font-mono text-paper">{formatCurrency(org.amount)}</span>
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}

const clientColumns = '24px 1fr 110px 140px';

function TopClientsCard({ label, clients }: { label: string; clients: Analytics['top_clients'] }) {
  const tracks = clientTracks(clients);
  return (
    <Card className="mt-5 overflow-hidden">
      <div className="px-5 pt-4 pb-1">
        <SectionTitle>Top clients · {label}</SectionTitle>
      </div>
      <div data-testid="client-rows">
        {clients.map((client, i) => (
          <div
            key={`${i} ${client.name}`}
            className="ledger-row row-enter grid items-center gap-3 px-5 py-3 transition-colors last:border-b-0 hover:bg-surface-2/60"
            style={{ gridTemplateColumns: clientColumns, animationDelay: `${i * 16}ms` }}
          >
            <span className="tabular font-mono text-xs text-paper-faint">{i + 1}</span>
            <div className="min-w-0">
              <div className="truncate text-sm text-paper">{client.name}</div>
              <div className="text-xs text-paper-faint">
                {receiptCount(client.count)}
                {client.last_date !== null && ` · last ${formatDateLabel(client.last_date)}`}
              </div>
            </div>
            <div className="h-1.5 rounded-full bg-surface-2">
              <div data-track="" className="h-full rounded-full bg-mint-deep/40" style={{ width: `${tracks[i]}%` }} />
            </div>
            <span className="tabular text-right font-mono text-sm text-paper">{formatCurrency(client.amount)}</span>
          </div>
        ))}
      </div>
    </Card>
  );
}

export function AnalyticsScreen() {
  const [data, setData] = useState<Analytics | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    getAnalytics().then(setData, (reason: unknown) => {
      console.error(reason);
      setFailure(errorText(reason));
    });
  }, []);

  if (data === null) {
    if (failure === null) return null;
    return (
      <div className="view-enter mx-auto max-w-4xl">
        <h1 className="font-display text-2xl font-medium text-paper">Analytics</h1>
        <Card className="mt-6 px-5 py-4">
          <LoadFailure text={failure} />
        </Card>
      </div>
    );
  }

  return (
    <div className="view-enter mx-auto max-w-4xl">
      <div className="flex items-end justify-between">
        <div>
          <h1 className="font-display text-2xl font-medium text-paper">Analytics</h1>
          <p className="mt-0.5 text-sm text-paper-dim">{data.fy_label} · since 1 April</p>
        </div>
        <div className="text-right">
          <div data-testid="fy-amount" className="tabular font-display text-[28px] font-medium leading-none text-paper">
            {formatCurrency(data.fy_amount)}
          </div>
          <div data-testid="fy-count" className="mt-1 text-xs text-paper-faint">{`${receiptCount(data.fy_count)} this FY`}</div>
        </div>
      </div>

      {data.fy_count === 0 ? (
        <Card className="mt-6">
          <EmptyState title="Nothing this financial year yet" hint="Analytics fill in as receipts are created." />
        </Card>
      ) : (
        <>
          <Card className="mt-6 p-5">
            <SectionTitle>Month by month</SectionTitle>
            <MonthBars months={data.fy_months} />
          </Card>
          <div className="mt-5 grid grid-cols-2 gap-5">
            <ModeSplitCard split={data.mode_split} />
            <TopOrgsCard orgs={data.top_orgs} />
          </div>
          <TopClientsCard label={data.fy_label} clients={data.top_clients} />
        </>
      )}
    </div>
  );
}
