import './styles/index.css';
import { uiEntry } from './frame/uiEntry';

uiEntry();
