export * from './commands';
export * from './platform';
export * from './types';
export { errorText } from './bridge';
