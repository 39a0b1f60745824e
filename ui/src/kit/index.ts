export * from './controls';
export * from './icons';
export { cx } from './cx';
export { linesPerStep, useSteps } from './useSteps';
