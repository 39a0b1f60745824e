// "Last 6 months": a bar a month, the current one in full colour, each with
// its amount above it and its month below.
import type { MonthPoint } from '../../commands';
import { barPercent, formatCompactCurrency, formatCurrency, formatMonthLabel } from '../../format';
import { Card, cx, SectionTitle } from '../../kit';
import { receiptCount } from './rules';

export function MonthBarsCard({ monthly }: { monthly: readonly MonthPoint[] }) {
  const barMax = Math.max(1, ...monthly.map((m) => m.amount));
  return (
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
  );
}
