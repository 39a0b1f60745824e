export { formatCompactCurrency, formatCurrency } from './money';
export { formatDateLabel, formatMonthLabel, shortMonthNames, todayIso } from './dates';
export { currentFiscalYearLabel, defaultServicePresets, itrServiceLabel } from './fiscalYear';
