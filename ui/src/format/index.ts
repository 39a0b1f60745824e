export { formatCompactCurrency, formatCurrency } from './money';
export { formatDateLabel, formatMonthLabel, shortMonthNames, todayIso } from './dates';
export { currentFiscalYearLabel } from './fiscalYear';
export { readAmountBound, readAmountText } from './amountText';
export { barPercent, roundHalfUp } from './percent';
export { dayFirstText, readDayFirst, typedDayFirst, type DayFirstReading } from './dayFirst';
