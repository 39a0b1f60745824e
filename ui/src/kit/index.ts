export * from './controls';
export * from './icons';
export { cx } from './cx';
export { useLines, type Lines } from './useLines';
export { DateField, dateFieldPlaceholder, type DateFieldProps } from './DateField';
export { TypedName } from './TypedName';
